#pragma once
// Single-byte text as the display units write it: the Windows-1252 code page.
#include <QByteArrayView>
#include <QString>

QChar AnsiChar(quint8 byte);
QString AnsiToString(QByteArrayView bytes);
