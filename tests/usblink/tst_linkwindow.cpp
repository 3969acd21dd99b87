// The display-unit link in the main window, against the simulated unit: the controls follow
// the setting "USB Link", a start reads the crane identifier, a download lands in the viewer
// and Yes clears the unit; the Debug Sheet's buttons, memos and event-word decoding.
#include "core/usblink/simulatedunit.h"
#include "core/vocab/vocab.h"
#include "gui/common/dataloggergroup.h"
#include "gui/app/settingspage.h"
#include "gui/usblink/debugsheet.h"
#include "gui/usblink/usblinkcontrol.h"
#include "tests/views/programfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

class TestLinkWindow : public QObject {
    Q_OBJECT

    TMainFrm *startWithLink(ProgramFixture &f, bool on)
    {
        // The setting and the simulated unit are set before the window starts, because the window
        // reads both while it is being built.
        f.makeStoredDatabase();
        Info().SetVariable(ivUSBLINK, on);
        // This is a process-wide switch, which cleanup turns off again so other tests get the real
        // transport.
        TUsbLinkControl::UseSimulatedUnit(true);
        TMainFrm *w = f.start();
        // Stepped timers leave answer timeouts and clear ticks to the test. Reads and downloads
        // still run through the event loop.
        w->UsbLinkControl->Link.SetTimersSteppedByHand(true);
        return w;
    }

private slots:
    // Resets the static switch after each test function, so the next test starts from the default
    // transport.
    void cleanup() { TUsbLinkControl::UseSimulatedUnit(false); }

    void controlsFollowTheSetting_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("USB Link off") << false;
        QTest::newRow("USB Link on") << true;
    }
    void controlsFollowTheSetting()
    {
        QFETCH(bool, on);
        ProgramFixture f;
        TMainFrm *w = startWithLink(f, on);
        TDataLoggerGroup *g = w->DataLoggerGRP;
        // Every link control must be shown, or hidden, together: the five buttons, the bottom
        // panel, the Debug tab and the Clear Display Unit action. The action is also enabled only
        // when shown.
        const auto shown = [&](bool expected) {
            for (QPushButton *b : {g->ConnectBtn, g->DisconnectBtn, g->DownloadBtn, g->StopDownLoadBTN, g->GetCraneIDBtn})
                QCOMPARE(b->isVisible(), expected);
            QCOMPARE(w->BottomPNL->isVisible(), expected);
            QCOMPARE(w->tabVisible(TMainFrm::pgDebug), expected);
            QCOMPARE(w->ClearDisplayUnit->isVisible(), expected);
            QCOMPARE(w->ClearDisplayUnit->isEnabled(), expected);
        };
        shown(on);
        QCOMPARE(g->ConnectBtn->toolTip(), QStringLiteral("Local/Remote data logger connection"));
        QCOMPARE(g->DisconnectBtn->toolTip(), QStringLiteral("End data logger connection"));
        // The device is opened at start only when the setting is on.
        QCOMPARE(w->UsbLinkControl->Link.DeviceOpen(), on);
        if (on) {
            // The identifier is read at start without a prompt, so the field is filled once the
            // event loop has delivered the answers.
            QTRY_COMPARE(w->CraneInfoEDT->text(), QStringLiteral("SIM-0001"));
            QCOMPARE(g->ConnectBtn->text(), QStringLiteral("USB Enabled"));
            // The simulated unit's default board type is named here beside the identifier.
            QTRY_COMPARE(w->CrnTypePNL->text(), QStringLiteral("Hydraulic PT"));
            // With an identifier read, Download is allowed. Stop stays off until a download runs.
            QVERIFY(g->DownloadBtn->isEnabled());
            QVERIFY(!g->StopDownLoadBTN->isEnabled());
        }
        // Neither setting may show any box at start, not even a silent identifier read that fails.
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(f.prompts.texts().join(QLatin1Char('|'))));

        // Switched the other way on the Settings page, the window follows after the reload.
        Info().SetVariable(ivUSBLINK, !on);
        // The window follows a changed setting only after the Settings page's reload.
        w->SettingsSHT->ReloadBTNClick();
        shown(!on);
        // Turning the link off must also close the device that was opened at start.
        if (on)
            QVERIFY(!w->UsbLinkControl->Link.DeviceOpen());
    }

    void downloadIntoTheViewer()
    {
        ProgramFixture f;
        TMainFrm *w = startWithLink(f, true);
        TUsbLink &link = w->UsbLinkControl->Link;
        QTRY_COMPARE(w->CraneInfoEDT->text(), QStringLiteral("SIM-0001"));
        QTRY_COMPARE(w->CrnTypePNL->text(), QStringLiteral("Hydraulic PT"));

        // Queues Yes for the box after the download, which asks whether to clear the unit.
        f.prompts.answers << mbYes;
        w->DataLoggerGRP->DownloadBtn->click();
        // The viewer's caption switches to the downloading text as soon as the button is pressed,
        // and the buttons swap enabled states.
        QCOMPARE(w->DatabaseViewerSHT->EventCountCaptionLBL->text(), QStringLiteral("DownLoading Record :-"));
        QVERIFY(w->DataLoggerGRP->StopDownLoadBTN->isEnabled());
        QVERIFY(!w->DataLoggerGRP->DownloadBtn->isEnabled());
        // 1000 records go through the event loop one at a time, so this waits up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!link.Downloading(), 20000);
        QCOMPARE(f.prompts.texts(),
                 QStringList{QStringLiteral("Downloaded 1000 Records\n\rDo you want to clear records on the display Unit?")});

        // The viewer shows the new download and counts its events.
        QCOMPARE(w->DatabaseViewerSHT->EventCountCaptionLBL->text(), QStringLiteral("Number of logged data entries :"));
        // The viewer now counts the new download's rows: 1000, one for each record of the
        // simulated unit.
        QCOMPARE(f.countText(), QStringLiteral("1000"));
        QVERIFY(f.downloads()->CurrentRow());
        QCOMPARE(f.downloads()->CurrentRow()->CraneID, QStringLiteral("SIM-0001"));
        // The selected download in the viewer is the one the link just made.
        QCOMPARE(f.downloads()->CurrentRow()->DownLoad, link.LastDownload());

        // Yes cleared the unit on the following ticks.
        auto *unit = static_cast<TSimulatedUnit *>(w->UsbLinkControl->Transport());
        // The first tick sends the clear request. The acknowledge then arrives through the event
        // loop.
        link.Session().ClearTick();
        QTRY_COMPARE(link.Session().ClearState(), csAcknowledged);
        // The tick after the acknowledge finishes the clear: the unit's log is empty and the
        // Cleared box has been shown.
        link.Session().ClearTick();
        QVERIFY(unit->Log().isEmpty());
        QCOMPARE(f.prompts.texts().last(), QStringLiteral("Remote Display Data Cleared"));

        // The memos show what went out and what came back.
        QVERIFY(w->DebugSHT->TxMemo->toPlainText().contains(
            QStringLiteral("HID TxData: 21 bytes [LogReq(2)] 00 01 01 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ")));
        // Only the prefix of a received line is fixed here, since what the unit answers varies.
        QVERIFY(w->DebugSHT->RxMemo->toPlainText().contains(QStringLiteral("HID RxData: 21 bytes ")));
    }

    void debugSheetDecodesEventWords_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("craneType");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("eventType");
        QTest::addColumn<QString>("eventString");
        QTest::addColumn<QString>("onOff");
        // 32769 is 0x8001: code 1, type 0, and bit 15 set, so the state is On.
        QTest::newRow("32769 hydraulic PT") << 32769 << int(ctHydPT) << "1" << "0" << "- OPERATOR LOGON -" << "On";
        // 2050 is 0x0802: code 2, type 1, bit 15 clear, so Off.
        QTest::newRow("2050 lattice") << 2050 << int(ctLatt) << "2" << "1" << "Slew Error" << "Off";
        // Code 81 reads Undefined! whatever the crane type.
        QTest::newRow("81 any type") << 81 << int(ctTeleF) << "81" << "0" << "Undefined!" << "Off";
        // 1792 is 0x0700: only bits 8 to 10, so the code is 0 and the type 0. Code 0 has no name,
        // so the label keeps its text.
        QTest::newRow("1792 is code 0, which has no name") << 1792 << int(ctHydPT) << "0" << "0" << "Data" << "Off";
        // Hydraulic USB names no events, so the label keeps the text it had.
        QTest::newRow("hydraulic USB keeps the text") << 5 << int(ctHydUSB) << "5" << "0" << "Data" << "Off";
    }
    void debugSheetDecodesEventWords()
    {
        QFETCH(int, typed);
        QFETCH(int, craneType);
        QFETCH(QString, event);
        QFETCH(QString, eventType);
        QFETCH(QString, eventString);
        QFETCH(QString, onOff);
        ProgramFixture f;
        TMainFrm *w = startWithLink(f, false);
        TDebugSheet *d = w->DebugSHT;
        // A 21-byte answer with the crane type in byte 2 and the board-type answer code in byte
        // 17. Receiving it sets the type used for naming events.
        QByteArray boardType(21, '\0'); // the unit names its type
        boardType[2] = char(craneType);
        boardType[17] = char(haBoardType);
        w->UsbLinkControl->Link.Session().Receive(boardType);
        // The word typed in the spin box is what GetLogEventBTN decodes.
        d->USBData1EDT->setValue(typed);
        d->GetLogEventBTN->click();
        QCOMPARE(d->EventLBL->text(), event);
        QCOMPARE(d->EventTypeLBL->text(), eventType);
        QCOMPARE(d->EventStringLBL->text(), eventString);
        QCOMPARE(d->ErrorOnOffLBL->text(), onOff);
    }

    void debugSheetButtonsAndMemos()
    {
        ProgramFixture f;
        TMainFrm *w = startWithLink(f, true);
        TDebugSheet *d = w->DebugSHT;
        TUsbLink &link = w->UsbLinkControl->Link;
        QTRY_COMPARE(w->CraneInfoEDT->text(), QStringLiteral("SIM-0001"));
        // The device list shows the unit's product name with a marker for the simulated transport.
        QCOMPARE(d->nrDeviceBox1->currentText(), QStringLiteral("Doraz Udov Evadur Ovudid  (simulated)"));

        // Database mode: twice from "Database Disabled" and back.
        QCOMPARE(d->SaveToDataBaseGB->text(), QStringLiteral("Database Disabled"));
        // Each click flips database mode, and the caption follows it.
        d->SaveToDataBaseGB->click();
        QCOMPARE(d->SaveToDataBaseGB->text(), QStringLiteral("Save 2 Database"));
        d->SaveToDataBaseGB->click();
        QCOMPARE(d->SaveToDataBaseGB->text(), QStringLiteral("Database Disabled"));

        // Memos: the receive memo first; two double-clicks bring it back.
        QVERIFY(!d->RxMemo->isHidden() && d->TxMemo->isHidden());
        // A double-click on the visible memo hides it and shows the other one.
        QTest::mouseDClick(d->RxMemo->viewport(), Qt::LeftButton);
        QVERIFY(d->RxMemo->isHidden() && !d->TxMemo->isHidden());
        QTest::mouseDClick(d->TxMemo->viewport(), Qt::LeftButton);
        QVERIFY(!d->RxMemo->isHidden() && d->TxMemo->isHidden());
        // The clear button empties both memos, the hidden one too.
        d->ClearMemoBTN->click();
        QVERIFY(d->RxMemo->toPlainText().isEmpty() && d->TxMemo->toPlainText().isEmpty());

        // "Clear Logged Data" twice, then "Clear Display Unit": one request, one box.
        d->ClearLogGB->click();
        // The second press finds a request already pending and adds nothing.
        d->ClearLogGB->click();
        // The menu action also finds the request pending, so there is still one request.
        w->ClearDisplayUnit->trigger();
        // Ticks as in a clear: send, wait for the acknowledge, report, then one more tick to stop
        // the clear timer.
        link.Session().ClearTick();
        QTRY_COMPARE(link.Session().ClearState(), csAcknowledged);
        link.Session().ClearTick();
        link.Session().ClearTick();
        QCOMPARE(f.prompts.texts(), QStringList{QStringLiteral("Remote Display Data Cleared")});
        // One clear request in the transmit memo shows the three presses were merged.
        QCOMPARE(d->TxMemo->toPlainText().count(QStringLiteral("[ClrLog]")), 1);

        // "Read Board Type" asks the unit; the answer names the type beside the identifier.
        static_cast<TSimulatedUnit *>(w->UsbLinkControl->Transport())->SetBoardType(0x82);
        // The button asks the unit again, and the answer now carries 0x82.
        d->ReadBoardTypeBTN->click();
        // Bit 7 is ignored for the name, so the caption reads Lattice.
        QTRY_COMPARE(w->CrnTypePNL->text(), QStringLiteral("Lattice"));
        // The stored byte keeps bit 7.
        QCOMPARE(int(link.Session().BoardType().value()), 0x82);
        // The Debug Sheet shows the raw byte in hex, bit 7 included.
        QCOMPARE(d->BoardTypeLBL->text(), QStringLiteral("0x82"));
    }
};

QTEST_MAIN(TestLinkWindow)
#include "tst_linkwindow.moc"
