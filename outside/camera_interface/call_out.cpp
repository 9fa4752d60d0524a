#include "outside/camera_interface/call_out.h"

namespace camera_interface {
namespace {

// Internal: each library built from this source counts its own calls.
thread_local int calls_out = 0;

}  // namespace

Call_out::Call_out() { ++calls_out; }

Call_out::~Call_out() { --calls_out; }

bool Call_out::active() { return calls_out > 0; }

}  // namespace camera_interface
