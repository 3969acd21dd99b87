// The session's answer handling: what each answer type changes, and the crane-identifier
// and log-record rules that decide whether an answer is taken.
#include "core/usblink/linksession.h"

void TLinkSession::storeWord(int k, quint16 w)
{
    m_rxBuf[2 * k - 1] = char(w & 0xFF);
    m_rxBuf[2 * k] = char(w >> 8);
}

quint16 TLinkSession::RxWord(int k) const
{
    return quint16(quint8(m_rxBuf[2 * k - 1]) | quint8(m_rxBuf[2 * k]) << 8);
}

void TLinkSession::Receive(const QByteArray &report)
{
    emit receiveLine(QStringLiteral("HID RxData: %1 bytes ").arg(report.size()) + HexBytes(report));
    const std::optional<HidInReport_t> a = ReadInReport(report);
    if (!a)
        return; // too short to hold an answer
    switch (a->AnswerType) {
    case haLogRecord: logRecordAnswer(*a); return;
    case haClearAck:
        storeWord(1, a->W[0]);
        // Only the answer to the request on its way counts: a late one, after the wait was
        // given up, would leave the state acknowledged with no tick to close it, and no
        // clearing could be started again.
        if (m_clrState == csSent)
            m_clrState = csAcknowledged;
        break;
    case haBoardType:
        storeWord(1, a->W[0]);
        m_boardType = quint8(a->W[0] & 0xFF);
        emit boardTypeRead(*m_boardType);
        break;
    case haCraneId:
        m_databaseMode = false;
        storeWord(1, a->W[0]);
        craneIdAnswer(*a);
        break;
    default: break;
    }
    if (m_databaseMode) {
        ++m_answers;
        emit answerCounted(m_answers);
    }
    emit stateChanged();
}

void TLinkSession::logRecordAnswer(const HidInReport_t &a)
{
    const HidLogRecord rec = LogRecordOf(a);
    const bool accepted = rec.Position == m_logPos;
    const quint16 before = m_logPos;
    if (accepted) {
        for (int k = 1; k <= 8; ++k)
            storeWord(k, a.W[k - 1]);
        m_databaseMode = true;
        const quint8 code = quint8(rec.EventWord & 0xFF);
        if ((code != 5 && code != 6) || m_logPage2)
            ++m_logPos;
    }
    // A misplaced or repeated record is still an answer: counted, never kept.
    if (m_databaseMode) {
        ++m_answers;
        emit answerCounted(m_answers);
    }
    if (accepted && m_exchange == exDownload) {
        if (rec.EventWord == kErasedWord) {
            finishDownload(End::Done); // never-written memory: the log ends here
            return;
        }
        emit recordArrived(rec);
        // The record may have had nowhere to go, and the download was stopped for it.
        if (m_exchange == exDownload && m_logPos != before)
            ask(1, hcLogRecord, m_logPos, 0x0100, QStringLiteral("LogReq"));
    }
    emit stateChanged();
}

void TLinkSession::craneIdAnswer(const HidInReport_t &a)
{
    const quint16 w1 = a.W[0];
    const quint16 echo = a.W[1];
    // An answer for another address is a late or repeated one: its characters would land in
    // the wrong place (twice, once the address is asked again).
    if (echo != m_crnIdPos)
        return;
    const quint8 c1 = quint8(w1 >> 8);
    const quint8 c2 = quint8(w1 & 0xFF);
    if (c2 == 0) {
        if (c1 != 0)
            m_craneId += QChar(c1);
        finishCraneId(End::Done);
        return;
    }
    if (c1 == 0) {
        finishCraneId(End::Done);
        return;
    }
    if (c1 != 0xFF) {
        m_craneId += QChar(c1);
        if (c2 != 0xFF)
            m_craneId += QChar(c2);
    }
    storeWord(2, echo);
    if (m_crnIdPos >= kCraneIdLast) {
        finishCraneId(End::Done);
        return;
    }
    m_crnIdPos += 2;
    if (m_exchange == exCraneId)
        ask(0, hcCraneId, m_crnIdPos, 0, QStringLiteral("CrnID"));
}
