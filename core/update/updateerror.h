#pragma once
// Failures of the update check and of an update: the message says what went wrong in words
// a user can act on; the error log records them under their own class name.
#include "core/app/errors.h"

JT_DECLARE_ERROR(EUpdateError, Exception);
// The control file is not signed by the release key this program carries (none, unreadable,
// or another key's signature): the server answered, but nothing it says is believed.
JT_DECLARE_ERROR(EUpdateNotSigned, EUpdateError);
// The server did not agree to TLS while the login needs it (a password the user set, or an
// ftps:// address): nothing was sent.
JT_DECLARE_ERROR(EUpdateTlsRefused, EUpdateError);
