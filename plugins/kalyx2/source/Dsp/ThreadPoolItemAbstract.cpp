/*
 * Hands the work item's parent to QObject and defines its destructor.
 */
#include "ThreadPoolItemAbstract.h"

ThreadPoolItemAbstract::ThreadPoolItemAbstract(QObject* parent) : QObject(parent) {}

ThreadPoolItemAbstract::~ThreadPoolItemAbstract() = default;
