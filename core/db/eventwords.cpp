// The event word of a log record split into its parts, kept on the module for the reader.
#include "core/db/datamodule.h"

void TdmDataBase::GetLogEventVar(quint16 EventVar)
{
    EventRec = SplitEventWord(EventVar);
    SetState = EventRec.state;
}
