#pragma once

// Placeholder of an audio peak filter stage; it holds nothing and does
// nothing. The receiver's audio peak filter is a BiQuadFilter.
class Apf
{
public:
    Apf() = default;
};
