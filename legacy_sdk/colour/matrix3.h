// 3 x 3 colour matrices in single precision, row-major.
#pragma once

#include <array>

namespace oru {

using Matrix3 = std::array<float, 9>;

// m x n, each element summed left to right in single precision with every
// product rounded on its own, so results match on every processor.
Matrix3 multiply(const Matrix3& m, const Matrix3& n);

// Linear sRGB to CIE XYZ as stored by the cameras' software (not the exact inverse of the other).
inline constexpr Matrix3 rgb_to_xyz{0.41214f, 0.3576f, 0.18036f, 0.21251f, 0.71535f,
                                    0.07214f, 0.01932f, 0.11923f, 0.94988f};
// CIE XYZ to linear sRGB, IEC 61966-2-1 to four decimals.
inline constexpr Matrix3 xyz_to_rgb{3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                    0.0415f, 0.0557f,  -0.204f,  1.057f};
inline constexpr Matrix3 identity_matrix{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace oru
