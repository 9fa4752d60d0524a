// Operation mode and trigger polarity, both carried by "hwtrig": the mode word,
// then the polarity word when the camera waits for a trigger.
#include "camera_sdk/camera_access.h"
#include "camera_sdk/reply_words.h"

using namespace camera_sdk;

namespace {

// The words of the "hwtrig" reply; an empty reply is unreadable.
int get_trigger_words(Camera_instance& camera, std::vector<std::string_view>& words)
{
    std::string_view reply;
    if (int status = get_reply(camera, "hwtrig", reply))
        return status;
    words = split_words(reply);
    return words.empty() ? unreadable_reply() : 0;
}

// The polarity the camera reports: none when the reply is the mode alone; a
// polarity word other than "hi" and "lo", or more words, are unsupported.
int get_polarity(Camera_instance& camera, std::optional<int>& polarity)
{
    std::vector<std::string_view> words;
    if (int status = get_trigger_words(camera, words))
        return status;
    polarity.reset();
    if (words.size() == 1)
        return 0;
    if (words.size() == 2)
        polarity = polarity_of(words[1]);
    return polarity ? 0 : unsupported();
}

}  // namespace

KX_CAMERA_API int kx_camera_get_is_operation_mode_supported(void* camera, [[maybe_unused]] int mode, int* supported)
{
    // The answer is fixed: no mode is reported as supported.
    return with_camera(camera, [&](Camera_instance&) {
        if (!supported)
            return invalid_parameter();
        *supported = 0;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_get_operation_mode(void* camera, int* mode)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!mode)
            return invalid_parameter();
        std::vector<std::string_view> words;
        if (int status = get_trigger_words(instance, words))
            return status;
        auto known = operation_mode_of(words[0]);
        if (!known)
            return unsupported();
        *mode = *known;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_set_operation_mode(void* camera, int mode)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        auto mode_word = operation_mode_word(mode);
        if (mode == KX_CAMERA_OPERATION_MODE_SOFTWARE_TRIGGERED)
            return send_set(instance, command_string("hwtrig", {mode_word}));
        std::optional<int> polarity;
        if (int status = get_polarity(instance, polarity))
            return status;
        // Without a polarity in the reply, a triggered mode starts active high.
        return send_set(instance, command_string("hwtrig", {mode_word, polarity_word(polarity.value_or(0))}));
    });
}

KX_CAMERA_API int kx_camera_get_trigger_polarity(void* camera, int* polarity)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        if (!polarity)
            return invalid_parameter();
        std::optional<int> known;
        if (int status = get_polarity(instance, known))
            return status;
        if (!known)
            return unsupported();  // the mode has no trigger
        *polarity = *known;
        return 0;
    });
}

KX_CAMERA_API int kx_camera_set_trigger_polarity(void* camera, int polarity)
{
    return with_camera(camera, [&](Camera_instance& instance) {
        std::optional<int> current;
        if (int status = get_polarity(instance, current))
            return status;
        if (current == (polarity == 0 ? 0 : 1))
            return 0;
        std::vector<std::string_view> words;
        if (int status = get_trigger_words(instance, words))
            return status;
        std::string mode_word(words[0]);
        if (int status = send_set(instance, command_string("hwtrig", {mode_word, polarity_word(polarity)})))
            return status;
        return get_polarity(instance, current);
    });
}
