// Built with floating-point contraction off: a fused multiply-add would change the last bit.
#include "legacy_sdk/colour/matrix3.h"

namespace oru {

Matrix3 multiply(const Matrix3& m, const Matrix3& n)
{
    Matrix3 product{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const float term = m[3 * r + k] * n[3 * k + c];
                sum = sum + term;
            }
            product[3 * r + c] = sum;
        }
    }
    return product;
}

}  // namespace oru
