#include "SignalAnalyzerAbstract.h"

SignalAnalyzerAbstract::~SignalAnalyzerAbstract() = default;
