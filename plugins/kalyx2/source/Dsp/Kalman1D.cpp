/*
 * Each filtering call predicts from the stored estimate and covariance, then corrects both for the
 * next call.
 */
#include "Kalman1D.h"

Kalman1D::Kalman1D(double q, double r, double a, double h) : m_a(a), m_q(q), m_h(h), m_r(r) {}

void Kalman1D::init(double x, double p)
{
    m_x = x;
    m_p = p;
}

double Kalman1D::filtering(double z)
{
    m_predictedX = m_a * m_x;
    m_predictedP = m_a * m_p * m_a + m_q;
    // With h = 1, predicted covariance 0.3 and r = 0.1, k is 0.75.
    const double k = m_h * m_predictedP / (m_h * m_h * m_predictedP + m_r);
    m_x = m_predictedX + k * (z - m_h * m_predictedX);
    m_p = (1.0 - k * m_h) * m_predictedP;
    return m_x;
}
