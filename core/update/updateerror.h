#pragma once
// Failures of the update check and of an update: the message says what went wrong in words
// a user can act on; the error log records them under their own class name.
#include "core/app/errors.h"

JT_DECLARE_ERROR(EUpdateError, Exception);
