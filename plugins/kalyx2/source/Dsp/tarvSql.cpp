#include "tarvSql.h"

#include "Vector.h"

bool tarvSql::process(COMPLEX* samples, int count, double level)
{
    if (m_enabled && samples != nullptr && m_threshold > level + 3.0)
        sigproc::zero(samples, count);
    return true;
}
