#pragma once

// The Telnet kit under its short name (Telnet = SDR::Telnet_2).
#include "Telnet_2.h"
