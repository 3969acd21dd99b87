#pragma once
// Failures are exceptions. Each kind carries its own class name, which the error log
// records so that errors of different origin can be told apart.
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    virtual const char *className() const { return "Exception"; }

private:
    QString m_message;
    QByteArray m_utf8;
};

#define JT_DECLARE_ERROR(Name, Base)                                  \
    class Name : public Base {                                        \
    public:                                                           \
        using Base::Base;                                             \
        const char *className() const override { return #Name; }      \
    }

JT_DECLARE_ERROR(EConvertError, Exception);      // a value that does not convert to a kind
JT_DECLARE_ERROR(EDatabaseError, Exception);     // anything the database engine refuses
JT_DECLARE_ERROR(EInOutError, Exception);        // files that cannot be read or written
JT_DECLARE_ERROR(ERegistryException, Exception); // the settings store
JT_DECLARE_ERROR(ERegistryDamaged, ERegistryException); // a settings file that cannot be read or parsed
JT_DECLARE_ERROR(EOSError, Exception);           // operating-system services
