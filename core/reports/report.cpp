#include "core/reports/report.h"

#include "core/app/datetext.h"
#include "core/app/errors.h"
#include "core/app/visibletext.h"
#include "core/db/csvtext.h"
#include "core/db/engine.h"
#include "core/views/eventformat.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <array>

namespace {

QDateTime asDateTime(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: return ParseStoredTime(v);
    default: return {};
    }
}

bool isNumber(const QVariant &v, double *out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// Plain text of a value that has no format of its own.
QString plain(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return LocaleDate(v.toDate());
    case QMetaType::QDateTime: return LocaleDateTime(v.toDateTime());
    case QMetaType::Double: return QLocale().toString(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

} // namespace

// The layout with every reference resolved to a data set and field, fonts made and the
// advances of plain ASCII measured once per font.
struct TReport::Bound {
    struct Ref {
        ReportRef::Kind kind = ReportRef::Variable;
        ReportDataSet *dataSet = nullptr;
        int field = -1;
        int windField = -1;  // the same data set's WindUnits, for wind speeds
        int autoKind = -1;   // the event column kind of the field, -1 when none
        QString variable;
    };
    struct Piece {
        QString literal;
        bool isRef = false;
        Ref ref;
    };
    struct Operand {
        bool isRef = false;
        Ref ref;
        QVariant value;
    };
    struct Condition {
        ReportCondition::Op op = ReportCondition::Always;
        Operand left, right;
    };
    struct FontInfo {
        QFont font;
        double ascent = 0, descent = 0;
        std::array<double, 128> advance{}; // in points at 72 dpi
        bool measured = false;
    };
    struct Object {
        ReportObject::Kind kind;
        double x, y, w, h;
        QList<Piece> text;
        ReportFormat format;
        int font = -1;
        Qt::Alignment align;
        Condition visible;
        double width;
        QColor color, fillTop, fillBottom;
    };
    struct Band {
        ReportBand::Kind kind;
        double height;
        Condition visible;
        QList<Piece> condition;
        bool repeat = false;
        QList<Object> objects;
    };
    QList<Band> bands;
    int title = -1, pageHeader = -1, data = -1, pageFooter = -1;
    QList<int> groups; // group header bands, outermost first
    QList<FontInfo> fonts;
    int measuredDpi = 0;
};

TReport::TReport()
{
    m_template = BuiltInReportTemplate();
}

TReport::~TReport() = default;

void TReport::LoadFromFile(const QString &path)
{
    SetTemplate(LoadReportTemplate(path));
}

void TReport::SetTemplate(ReportTemplate layout)
{
    m_template = std::move(layout);
    m_bound.reset();
    m_pages.clear();
}

void TReport::SetVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
}

void TReport::AddDataSet(std::shared_ptr<ReportDataSet> dataSet)
{
    for (auto &d : m_dataSets) {
        if (d->name().compare(dataSet->name(), Qt::CaseInsensitive) == 0) {
            d = std::move(dataSet);
            m_bound.reset();
            return;
        }
    }
    m_dataSets.append(std::move(dataSet));
    m_bound.reset();
}

ReportDataSet *TReport::DataSet(const QString &name) const
{
    for (const auto &d : m_dataSets)
        if (d->name().compare(name, Qt::CaseInsensitive) == 0)
            return d.get();
    return nullptr;
}

void TReport::bind()
{
    auto b = std::make_unique<Bound>();
    const QString &file = m_template.file;

    auto bindRef = [&](const ReportRef &r, int line) {
        Bound::Ref out;
        out.kind = r.kind;
        if (r.kind == ReportRef::Variable) {
            if (!m_variables.contains(r.name))
                throw ETemplateError(file, line, QStringLiteral("there is no variable \"%1\"").arg(r.name));
            out.variable = r.name;
        } else if (r.kind == ReportRef::Field) {
            out.dataSet = DataSet(r.dataSet);
            if (!out.dataSet)
                throw ETemplateError(file, line, QStringLiteral("there is no data set \"%1\"").arg(r.dataSet));
            out.field = out.dataSet->fieldIndex(r.name);
            if (out.field < 0)
                throw ETemplateError(file, line, QStringLiteral("data set \"%1\" has no field \"%2\"").arg(r.dataSet, r.name));
            out.windField = out.dataSet->fieldIndex(QStringLiteral("WindUnits"));
            const int col = EventColumnIndex(out.dataSet->fields().at(out.field));
            if (col >= 0)
                out.autoKind = int(EventColumns().at(col).kind);
        }
        return out;
    };
    auto bindText = [&](const ReportText &t, int line) {
        QList<Bound::Piece> out;
        for (const ReportText::Piece &p : t.pieces)
            out.append({p.literal, p.isRef, p.isRef ? bindRef(p.ref, line) : Bound::Ref{}});
        return out;
    };
    auto bindCondition = [&](const ReportCondition &c, int line) {
        Bound::Condition out;
        out.op = c.op;
        for (auto [from, to] : {std::pair{&c.left, &out.left}, std::pair{&c.right, &out.right}}) {
            to->isRef = from->isRef;
            to->value = from->value;
            if (from->isRef && c.op != ReportCondition::Always && c.op != ReportCondition::Never)
                to->ref = bindRef(from->ref, line);
        }
        return out;
    };
    auto fontIndex = [&](const ReportFont &f) {
        QFont font(f.family.isEmpty() ? m_template.fontFamily : f.family);
        font.setPointSizeF(f.points > 0 ? f.points : m_template.fontPoints);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        // Glyph positions as the font designs them, whatever the device's resolution.
        font.setHintingPreference(QFont::PreferNoHinting);
        // Plain glyphs, no ligatures: "Off" stays three letters for search and copy.
        font.setStyleStrategy(QFont::PreferNoShaping);
        for (int i = 0; i < b->fonts.size(); ++i)
            if (b->fonts[i].font == font)
                return i;
        b->fonts.append({font, 0, 0, {}, false});
        return int(b->fonts.size() - 1);
    };

    for (const ReportBand &band : m_template.bands) {
        Bound::Band out;
        out.kind = band.kind;
        out.height = band.height;
        out.repeat = band.repeat;
        out.visible = bindCondition(band.visible, band.line);
        if (band.kind == ReportBand::GroupHeader)
            out.condition = bindText(band.condition, band.line);
        for (const ReportObject &o : band.objects) {
            Bound::Object bo{o.kind, o.x, o.y, o.w, o.h, {}, o.format, -1, o.align, {}, o.width, o.color, o.fillTop, o.fillBottom};
            if (o.kind == ReportObject::Text) {
                bo.text = bindText(o.text, o.line);
                bo.font = fontIndex(o.font);
            }
            bo.visible = bindCondition(o.visible, o.line);
            out.objects.append(bo);
        }
        // Fewer font changes: shapes first, then texts by font (the order does not show).
        std::stable_sort(out.objects.begin(), out.objects.end(),
                         [](const Bound::Object &a, const Bound::Object &b) { return a.font < b.font; });
        const int index = int(b->bands.size());
        switch (band.kind) {
        case ReportBand::Title: b->title = index; break;
        case ReportBand::PageHeader: b->pageHeader = index; break;
        case ReportBand::PageFooter: b->pageFooter = index; break;
        case ReportBand::GroupHeader: b->groups.append(index); break;
        case ReportBand::Data:
            b->data = index;
            m_master = DataSet(band.dataSet);
            if (!m_master)
                throw ETemplateError(file, band.line, QStringLiteral("there is no data set \"%1\"").arg(band.dataSet));
            break;
        }
        b->bands.append(out);
    }
    m_bound = std::move(b);
}

namespace {

QVariant refValue(const TReport::Bound::Ref &r, const QHash<QString, QVariant> &variables, int page, int pages,
                  const QDateTime &when)
{
    switch (r.kind) {
    case ReportRef::Field: return r.dataSet->value(r.field);
    case ReportRef::Variable: return variables.value(r.variable);
    case ReportRef::Page: return page + 1;
    case ReportRef::TotalPages: return pages;
    case ReportRef::Date: return when.date();
    case ReportRef::Time: return when.time();
    }
    return {};
}

QString formatted(const TReport::Bound::Ref &r, const QVariant &v, const ReportFormat &format)
{
    switch (format.kind) {
    case ReportFormat::Auto:
        if (r.kind == ReportRef::Time)
            return LocaleTime(v.toTime());
        if (r.autoKind >= 0 && EventColumnKind(r.autoKind) != EventColumnKind::DateTime) {
            const QString wind = r.windField >= 0 ? r.dataSet->value(r.windField).toString() : QString();
            return FormatEventValue(EventColumnKind(r.autoKind), v, wind);
        }
        if (r.autoKind >= 0)
            return FormatStoredDateTime(v);
        return plain(v);
    case ReportFormat::Plain: return plain(v);
    case ReportFormat::Named: {
        const QString wind = r.windField >= 0 ? r.dataSet->value(r.windField).toString() : QString();
        return FormatEventValue(EventColumnKind(format.eventKind), v, wind);
    }
    case ReportFormat::DatePattern: {
        const QDateTime dt = asDateTime(v);
        return dt.isValid() ? FormatDateTimePattern(dt, format.pattern) : plain(v);
    }
    case ReportFormat::Decimals: {
        double d = 0;
        return isNumber(v, &d) && !v.isNull() ? QLocale().toString(d, 'f', format.decimals) : plain(v);
    }
    }
    return plain(v);
}

} // namespace

QString TReport::keyOf(int group) const
{
    const auto &pieces = m_bound->bands[m_bound->groups[group]].condition;
    QString key;
    for (const auto &p : pieces) {
        if (p.isRef)
            key += refValue(p.ref, m_variables, 0, 0, m_printTime).toString() + QChar(0x1f);
        else
            key += p.literal;
    }
    return key;
}

namespace {

bool holds(const TReport::Bound::Condition &c, const QHash<QString, QVariant> &variables, int page, int pages,
           const QDateTime &when)
{
    if (c.op == ReportCondition::Always)
        return true;
    if (c.op == ReportCondition::Never)
        return false;
    auto operand = [&](const TReport::Bound::Operand &o) {
        return o.isRef ? refValue(o.ref, variables, page, pages, when) : o.value;
    };
    const QVariant a = operand(c.left), b = operand(c.right);
    int cmp = 0;
    double x = 0, y = 0;
    if (isNumber(a, &x) && isNumber(b, &y))
        cmp = x < y ? -1 : x > y ? 1 : 0;
    else
        cmp = QString::compare(a.toString(), b.toString());
    switch (c.op) {
    case ReportCondition::Eq: return cmp == 0;
    case ReportCondition::Ne: return cmp != 0;
    case ReportCondition::Lt: return cmp < 0;
    case ReportCondition::Le: return cmp <= 0;
    case ReportCondition::Gt: return cmp > 0;
    case ReportCondition::Ge: return cmp >= 0;
    default: return true;
    }
}

} // namespace

bool TReport::bandShown(int band) const
{
    return band >= 0 && holds(m_bound->bands[band].visible, m_variables, m_paintingPage, int(m_pages.size()), m_printTime);
}

double TReport::groupsHeight(int from, bool repeatOnly) const
{
    double h = 0;
    for (int g = from; g < m_bound->groups.size(); ++g) {
        const Bound::Band &band = m_bound->bands[m_bound->groups[g]];
        if ((!repeatOnly || band.repeat) && bandShown(m_bound->groups[g]))
            h += band.height;
    }
    return h;
}

int TReport::Prepare()
{
    if (!m_printTime.isValid())
        m_printTime = QDateTime::currentDateTime();
    bind();
    for (const auto &d : m_dataSets) {
        // Data sets other than the band's are read at their first row (the unit in the header).
        if (d.get() != m_master) {
            d->seek(0);
            d->next();
        }
    }
    const Bound &b = *m_bound;
    const ReportTemplate &t = m_template;
    const double bottom = t.pageHeight - t.marginBottom - (b.pageFooter >= 0 && bandShown(b.pageFooter) ? b.bands[b.pageFooter].height : 0);
    auto pageTop = [&](bool first) {
        double y = t.marginTop;
        if (first && bandShown(b.title))
            y += b.bands[b.title].height;
        if (bandShown(b.pageHeader))
            y += b.bands[b.pageHeader].height;
        return y;
    };
    const int groups = int(b.groups.size());
    m_pages.clear();
    m_pages.append({0, QStringList(groups, QString())});
    QStringList previous(groups, QString());
    bool firstRow = true;
    double y = pageTop(true);
    double contentTop = y;
    qint64 row = 0;
    m_master->seek(0);
    while (m_master->next()) {
        int changed = groups;
        QStringList keys = previous;
        for (int g = 0; g < groups; ++g) {
            keys[g] = keyOf(g);
            if (changed == groups && (firstRow || keys[g] != previous[g]))
                changed = g;
        }
        const double need = groupsHeight(changed, false) + (bandShown(b.data) ? b.bands[b.data].height : 0);
        if (y + need > bottom + 1e-6 && y > contentTop + 1e-6) {
            m_pages.append({row, previous});
            y = pageTop(false);
            // A group that goes on carries its header over when it asks to.
            for (int g = 0; g < changed; ++g) {
                const Bound::Band &band = b.bands[b.groups[g]];
                if (band.repeat && bandShown(b.groups[g]))
                    y += band.height;
            }
            contentTop = y;
        }
        y += need;
        previous = keys;
        firstRow = false;
        ++row;
    }
    m_rows = row;
    return int(m_pages.size());
}

qint64 TReport::PageFirstRow(int page) const
{
    return page >= 0 && page < m_pages.size() ? m_pages[page].firstRow : m_rows;
}

namespace {

void measure(TReport::Bound::FontInfo &f, QPaintDevice *device)
{
    const QFontMetricsF fm(f.font, device);
    f.ascent = fm.ascent();
    f.descent = fm.descent();
    for (int c = 32; c < 127; ++c)
        f.advance[size_t(c)] = fm.horizontalAdvance(QChar(c));
    f.measured = true;
}

} // namespace

void TReport::PaintPage(int page, QPainter &painter)
{
    if (!m_bound || m_pages.isEmpty())
        Prepare();
    if (page < 0 || page >= m_pages.size())
        return;
    m_paintingPage = page;
    Bound &b = *m_bound;
    const ReportTemplate &t = m_template;
    QPaintDevice *device = painter.device();
    const double s = device->logicalDpiX() / 25.4; // device units per millimetre
    const int pages = int(m_pages.size());
    // Fonts are measured once per device resolution.
    if (b.measuredDpi != device->logicalDpiY()) {
        for (Bound::FontInfo &f : b.fonts)
            measure(f, device);
        b.measuredDpi = device->logicalDpiY();
    }

    int currentFont = -1;
    QColor currentPen;
    QString text;
    auto paintBand = [&](int index, double top) {
        const Bound::Band &band = b.bands[index];
        const double x0 = t.marginLeft;
        for (const Bound::Object &o : band.objects) {
            if (!holds(o.visible, m_variables, page, pages, m_printTime))
                continue;
            const QRectF r((x0 + o.x) * s, (top + o.y) * s, o.w * s, o.h * s);
            if (o.kind == ReportObject::Line) {
                painter.setPen(QPen(o.color, o.width * device->logicalDpiX() / 72.0));
                currentPen = QColor();
                painter.drawLine(r.topLeft(), r.bottomRight());
                continue;
            }
            if (o.kind == ReportObject::Rect) {
                if (o.fillTop.isValid()) {
                    QLinearGradient g(r.topLeft(), r.bottomLeft());
                    g.setColorAt(0, o.fillTop);
                    g.setColorAt(1, o.fillBottom);
                    painter.fillRect(r, g);
                }
                if (o.color.isValid()) {
                    painter.setPen(QPen(o.color, o.width * device->logicalDpiX() / 72.0));
                    currentPen = QColor();
                    painter.drawRect(r);
                }
                continue;
            }
            text.clear();
            for (const Bound::Piece &p : o.text) {
                if (!p.isRef)
                    text += p.literal;
                else
                    text += formatted(p.ref, refValue(p.ref, m_variables, page, pages, m_printTime), o.format);
            }
            if (text.isEmpty())
                continue;
            Bound::FontInfo &f = b.fonts[o.font];
            if (currentFont != o.font) {
                painter.setFont(f.font);
                currentFont = o.font;
            }
            if (currentPen != o.color) {
                painter.setPen(o.color);
                currentPen = o.color;
            }
            // Width from the ASCII table; anything else is measured properly.
            double width = 0;
            bool ascii = true;
            for (QChar c : text) {
                const ushort u = c.unicode();
                if (u < 32 || u >= 127) {
                    ascii = false;
                    break;
                }
                width += f.advance[u];
            }
            if (!ascii)
                text = VisibleBidiControls(text);
            QString shown;
            const QString *out = &text;
            if (!ascii || width > r.width() || !(o.align & Qt::AlignLeft)) {
                const QFontMetricsF fm(f.font, device);
                width = fm.horizontalAdvance(text);
                if (width > r.width()) {
                    // Long texts are cut with an ellipsis, never run into their neighbours.
                    shown = fm.elidedText(text, Qt::ElideRight, r.width());
                    width = fm.horizontalAdvance(shown);
                    out = &shown;
                }
            }
            double x = r.left();
            if (o.align & Qt::AlignHCenter)
                x = r.left() + (r.width() - width) / 2;
            else if (o.align & Qt::AlignRight)
                x = r.right() - width;
            double baseline = r.top() + f.ascent;
            if (o.align & Qt::AlignVCenter)
                baseline = r.top() + (r.height() - (f.ascent + f.descent)) / 2 + f.ascent;
            else if (o.align & Qt::AlignBottom)
                baseline = r.bottom() - f.descent;
            if (!out->isEmpty())
                painter.drawText(QPointF(x, baseline), *out);
        }
    };

    double y = t.marginTop;
    if (page == 0 && bandShown(b.title)) {
        paintBand(b.title, y);
        y += b.bands[b.title].height;
    }
    if (bandShown(b.pageHeader)) {
        paintBand(b.pageHeader, y);
        y += b.bands[b.pageHeader].height;
    }
    const int groups = int(b.groups.size());
    QStringList previous = m_pages[page].keysBefore;
    const qint64 end = page + 1 < pages ? m_pages[page + 1].firstRow : m_rows;
    qint64 row = m_pages[page].firstRow;
    bool firstOnPage = true;
    m_master->seek(row);
    while (row < end && m_master->next()) {
        int changed = groups;
        QStringList keys = previous;
        for (int g = 0; g < groups; ++g) {
            keys[g] = keyOf(g);
            if (changed == groups && ((row == 0) || keys[g] != previous[g]))
                changed = g;
        }
        for (int g = 0; g < groups; ++g) {
            const int index = b.groups[g];
            const bool print = g >= changed || (firstOnPage && b.bands[index].repeat);
            if (print && bandShown(index)) {
                paintBand(index, y);
                y += b.bands[index].height;
            }
        }
        if (bandShown(b.data)) {
            paintBand(b.data, y);
            y += b.bands[b.data].height;
        }
        previous = keys;
        firstOnPage = false;
        ++row;
    }
    if (bandShown(b.pageFooter)) {
        const double h = b.bands[b.pageFooter].height;
        paintBand(b.pageFooter, t.pageHeight - t.marginBottom - h);
    }
}

bool WriteReportPdf(TReport &report, const QString &path, const ReportProgress &progress)
{
    if (report.PageCount() == 0)
        report.Prepare();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setPageSize(QPageSize(QSizeF(report.PageWidthMm(), report.PageHeightMm()), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        pdf.setTitle(QStringLiteral("Crane Event Report"));
        pdf.setCreator(QStringLiteral("Jib Data Tracer"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw EInOutError(QStringLiteral("Cannot write %1: the PDF could not be started").arg(path));
        const int pages = report.PageCount();
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                pdf.newPage();
            report.PaintPage(p, painter);
            if (progress && !progress(p + 1, pages)) {
                painter.end();
                file.cancelWriting();
                return false;
            }
        }
        painter.end();
    }
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

namespace {

QString csvValue(const QString &field, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    const int col = EventColumnIndex(field);
    if ((col >= 0 && EventColumns().at(col).kind == EventColumnKind::DateTime) || v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = ParseStoredTime(v);
        if (dt.isValid())
            return IsoDateTime(dt);
    }
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

bool WriteReportCsv(TReport &report, const QString &path, const ReportProgress &progress)
{
    if (report.PageCount() == 0)
        report.Prepare();
    ReportDataSet *data = report.MasterDataSet();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // A column named twice (the download number of both tables) is written once.
    QList<int> columns;
    QStringList header;
    const QStringList fields = data->fields();
    for (int i = 0; i < fields.size(); ++i) {
        // The engine calls the second one "DownLoad:1".
        if (header.contains(fields[i].section(QLatin1Char(':'), 0, 0), Qt::CaseInsensitive))
            continue;
        columns << i;
        header << fields[i];
    }
    auto writeLine = [&](const QStringList &values) {
        const QByteArray utf8 = CsvLine(values, u"\r\n").toUtf8();
        if (file.write(utf8) != utf8.size())
            throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    };
    writeLine(header);
    const qint64 total = report.RowCount();
    qint64 done = 0;
    data->seek(0);
    QStringList values;
    while (data->next()) {
        values.clear();
        for (int i : columns)
            values << csvValue(fields[i], data->value(i));
        writeLine(values);
        ++done;
        if (progress && done % 1000 == 0 && !progress(int(done * 100 / qMax<qint64>(1, total)), 100)) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    if (progress)
        progress(100, 100);
    return true;
}
