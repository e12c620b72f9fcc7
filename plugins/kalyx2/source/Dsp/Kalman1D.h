#pragma once

// Scalar Kalman filter for the model x' = A x + process noise (variance Q),
// observed as z = H x + measurement noise (variance R).
class Kalman1D
{
public:
    // q, r: noise variances (above 0); a: state transition; h: observation
    // factor. Estimate 0, covariance 0.1.
    Kalman1D(double q, double r, double a, double h);

    // Sets the estimate and its covariance.
    void init(double x, double p);
    // Takes one measurement; returns the new estimate.
    double filtering(double z);

    double estimate() const { return m_x; }
    double covariance() const { return m_p; }
    double predictedState() const { return m_predictedX; }
    double predictedCovariance() const { return m_predictedP; }

private:
    double m_predictedX = 0.0;
    double m_predictedP = 0.0;
    double m_a;
    double m_q;
    double m_h;
    double m_r;
    double m_x = 0.0;
    double m_p = 0.1;
};
