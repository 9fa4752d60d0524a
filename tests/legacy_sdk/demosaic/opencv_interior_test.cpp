// OpenCV's bilinear Bayer conversion as an outside witness for the interior.
// It rounds its means where the demosaic truncates, so it may be one above.
#include "tests/legacy_sdk/demosaic/demosaic_forms.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

struct Opencv_case {
    int camera_phase;
    int code;  // OpenCV names a pattern by the colours of pixels (1,1) and (1,2)
};

TEST(DemosaicAgainstOpencv, InteriorPixelsMatchItsBilinearConversionUpToItsRounding)
{
    const Opencv_case cases[] = {{1, cv::COLOR_BayerBG2BGR},
                                 {2, cv::COLOR_BayerRG2BGR},
                                 {3, cv::COLOR_BayerGB2BGR},
                                 {4, cv::COLOR_BayerGR2BGR}};
    for (const Opencv_case& c : cases)
        for (auto [width, height] : {std::pair{64, 48}, std::pair{37, 29}}) {
            const reference::Image image = random_image(width, height, c.camera_phase, 0, 0, 17);
            cv::Mat bgr;
            cv::cvtColor(cv::Mat(height, width, CV_16UC1, const_cast<std::uint16_t*>(image.samples.data())), bgr,
                         c.code);
            for (const Form& form : every_form(image))
                for (int y = 1; y + 1 < height; ++y)
                    for (int x = 1; x + 1 < width; ++x)
                        for (int element = 0; element < 3; ++element) {
                            const int ours = form.colour[static_cast<std::size_t>(3 * (y * width + x) + element)];
                            const int theirs = bgr.at<cv::Vec3w>(y, x)[element];
                            ASSERT_GE(theirs - ours, 0) << form.name << " phase " << c.camera_phase << " at " << y
                                                        << "," << x << " element " << element;
                            ASSERT_LE(theirs - ours, 1) << form.name << " phase " << c.camera_phase << " at " << y
                                                        << "," << x << " element " << element;
                        }
        }
}

}  // namespace
