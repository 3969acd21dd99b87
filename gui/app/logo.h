#pragma once
// The program's logo (window icon and the logo panel), drawn rather than shipped as a file.
#include <QPixmap>

QPixmap JibTraceLogo(const QSize &size);
