#pragma once

#include <cmath>
#include <vector>

namespace fist {

// A class of durations on a log scale: its centre and spread.
struct LogClass {
    double centre = 0;
    double spread = 0.15;

    // Log-likelihood of a log-duration under this class (a normal on the log
    // scale; the constant is left out, it is the same for every class).
    double LogLikelihood(double x) const {
        const double z = (x - centre) / spread;
        return -0.5 * z * z - std::log(spread);
    }
};

// Lloyd's k-means on one dimension from the given centres; a class that
// loses all its members keeps its centre. Spreads come from the members,
// never below floor.
// Returns the sum of squared distances of the values to their centres.
double FitClasses(const std::vector<double>& values, std::vector<LogClass>& classes,
                  double floor = 0.05, int iterations = 30);

} // namespace fist
