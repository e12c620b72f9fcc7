#pragma once

#include "ContractGlobal.h"

#include <QStringList>

#include <functional>

// The names of the system's serial ports, as the port lists of the program
// and its plug-ins offer them. Each enumeration asks the device manager about
// every terminal device of the system (several milliseconds); a start-up
// fills a port list in several places, so one enumeration made by a job of
// the task pool, while the GUI thread waits for the splash screen, serves
// them all until the start-up is over.
class TARVOS_CONTRACT_EXPORT SerialPortNames
{
public:
    // Hands a job to another thread; false when it could not be taken.
    using Post = std::function<bool(std::function<void()>)>;
    // Begins an enumeration as a job given to `post`; names() answers with
    // its list (waiting for it if need be) until release(). A second call
    // before release() does nothing; a job `post` refuses prepares nothing.
    static void prepare(const Post& post);
    // From now on every names() enumerates again.
    static void release();
    // The port names, in the order the system reports them.
    static QStringList names();

    // What enumerates the ports: the system's list by default; tests set
    // their own (an empty function brings the default back).
    static void setEnumerator(std::function<QStringList()> enumerate);
};
