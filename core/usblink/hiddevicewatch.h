#pragma once
// Tells when a hidraw device arrives or leaves, so the link's device list follows the cable.
// Nothing is reported where the system offers no device events.
#include <QObject>
#include <memory>

class THidDeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit THidDeviceWatch(QObject *parent = nullptr);
    ~THidDeviceWatch() override;
    bool Watching() const;

signals:
    void deviceChange();

private:
    void readUdev();
    struct Udev;
    std::unique_ptr<Udev> m_udev;
};
