#include "TrafficExchangeAbstract.h"

TrafficExchangeAbstract::~TrafficExchangeAbstract() = default;
