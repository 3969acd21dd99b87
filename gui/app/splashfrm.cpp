/*
 * Builds the splash dialog as a fixed-size grey frame around a panel holding the logo, the product
 * lines, the version, a red status line and a download bar that stays hidden until progress
 * arrives. The constructor also sets up a TSplashCheck driven by a StepTimer, which is either the
 * one passed in or a QtStepTimer the dialog owns. The check's status text goes straight to
 * StatusLBL, and its close request accepts the dialog while it is shown. Progress from TWebUpdate
 * fills the bar. ShowModal returns at once if the timer has already stopped, and UpdateDone passes
 * the end of the threaded update on to the check.
 */
#include "gui/app/splashfrm.h"

#include "core/app/version.h"
#include "core/update/webupdate.h"
#include "gui/app/logo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// These are the panel's size in pixels and the grey margin around it; the dialog's fixed size adds
// the border on both sides.
constexpr int kInnerWidth = 357;
constexpr int kInnerHeight = 302;
constexpr int kBorder = 4;

// The scale multiplies the label's default point size, so a 9 pt default with scale 2.0 becomes 18
// pt. The label is created as a child of parent, which owns it.
QLabel *label(const QString &text, QWidget *parent, qreal scale, bool bold, Qt::Alignment align = Qt::AlignHCenter)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    l->setFont(f);
    l->setAlignment(align);
    return l;
}

} // namespace

TSplashFrm::TSplashFrm(TWebUpdate &webUpdate, StepTimer *timer, QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashFrm"));
    setWindowTitle(QStringLiteral("Jib Data Tracer"));
    // With the constants above, the dialog is fixed at 357 + 2·4 = 365 by 302 + 2·4 = 310 pixels.
    setFixedSize(kInnerWidth + 2 * kBorder, kInnerHeight + 2 * kBorder);
    // The style sheet picks widgets by the object names set just above and below, so renaming
    // either one loses its colour. The grey shows only as a border because the outer layout's
    // margins equal kBorder.
    setStyleSheet(QStringLiteral("#SplashFrm { background: #808080; } #SplashPNL { background: #fdf5d8; }"));

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SplashPNL"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    outer->addWidget(panel);

    auto *picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("SplashIMG"));
    picture->setPixmap(JibTraceLogo(QSize(84, 84)));
    picture->setAlignment(Qt::AlignCenter);
    const QString lines[4] = {QStringLiteral("Jib Tracer"), QStringLiteral("Data"), QStringLiteral("Viewing"),
                              QStringLiteral("Package")};
    auto *products = new QVBoxLayout;
    products->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        // The first line, the product name, is drawn at twice the default size; the other three
        // are drawn at 1.4 times.
        ProductLBL[i] = label(lines[i], panel, i == 0 ? 2.0 : 1.4, true, Qt::AlignLeft | Qt::AlignVCenter);
        ProductLBL[i]->setStyleSheet(QStringLiteral("color: #1a3d6e;"));
        products->addWidget(ProductLBL[i]);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(8);
    top->addLayout(products, 1);

    DateLBL = label(QStringLiteral(JT_VERSION_COMMENTS), panel, 1.0, false);
    DateLBL->setObjectName(QStringLiteral("DateLBL"));
    VersionLBL = label(QStringLiteral("Version : ") + QStringLiteral(JT_FILE_VERSION), panel, 1.0, true);
    VersionLBL->setObjectName(QStringLiteral("VersionLBL"));
    StatusLBL = label(QString(), panel, 1.0, true);
    StatusLBL->setObjectName(QStringLiteral("StatusLBL"));
    StatusLBL->setStyleSheet(QStringLiteral("color: #8b1a1a;"));
    StatusLBL->setWordWrap(true);
    // Two text lines of height are reserved, so a status that wraps onto a second line does not
    // change the layout.
    StatusLBL->setMinimumHeight(StatusLBL->fontMetrics().height() * 2);
    DownloadPB = new QProgressBar(panel);
    DownloadPB->setObjectName(QStringLiteral("DownloadPB"));
    DownloadPB->setRange(0, 100);
    DownloadPB->setTextVisible(true);
    DownloadPB->setFixedHeight(14);
    // Keeps its place while hidden, so the lines above do not move when it appears.
    QSizePolicy keep = DownloadPB->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    DownloadPB->setSizePolicy(keep);
    DownloadPB->hide();

    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(18, 18, 18, 12);
    inner->addLayout(top);
    inner->addStretch(1);
    inner->addWidget(DateLBL);
    inner->addWidget(VersionLBL);
    inner->addSpacing(6);
    inner->addWidget(StatusLBL);
    inner->addWidget(DownloadPB);

    // Centres the dialog on the full geometry of the primary screen. If there is no screen, it
    // stays where Qt puts it.
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());

    // Without an injected timer, the dialog makes its own and keeps it in m_ownTimer. m_timer then
    // points at whichever timer is in use, so an injected timer must outlive the dialog.
    if (!timer) {
        m_ownTimer = std::make_unique<QtStepTimer>();
        timer = m_ownTimer.get();
    }
    m_timer = timer;
    m_check = new TSplashCheck(webUpdate, *m_timer, this);
    connect(m_check, &TSplashCheck::statusChanged, StatusLBL, &QLabel::setText);
    // A close request that arrives while the dialog is not shown is ignored. ShowModal then finds
    // the timer stopped and does not open the dialog at all.
    connect(m_check, &TSplashCheck::closeRequested, this, [this] {
        if (isVisible())
            done(QDialog::Accepted);
    });
    // Download progress from the web update can arrive at any time, but showProgress draws it only
    // while the screen is visible.
    connect(&webUpdate, &TWebUpdate::DownloadProgress, this, &TSplashFrm::showProgress);
}

TSplashFrm::~TSplashFrm() = default;

// Returns Accepted without showing anything once the timer is inactive. Otherwise exec() blocks
// until closeRequested calls done(Accepted).
int TSplashFrm::ShowModal()
{
    // The check may already be over (closed before it was shown): nothing to show then.
    if (!m_timer->isActive())
        return QDialog::Accepted;
    return exec();
}

void TSplashFrm::UpdateDone()
{
    // The check decides what ending the update means for the timer and the screen; the dialog only
    // forwards the call.
    m_check->UpdateDone();
}

void TSplashFrm::showProgress(qint64 done, qint64 total)
{
    // Progress is ignored while the dialog is hidden or when the total is unknown (zero or
    // negative), which also keeps the division below away from zero.
    if (!isVisible() || total <= 0)
        return;
    DownloadPB->show();
    // The bar shows a whole percentage clamped to 0–100. For example, 150 of 600 bytes gives
    // 150·100/600 = 25.
    DownloadPB->setValue(int(qBound(qint64(0), done * 100 / total, qint64(100))));
}
