#include "core/controller.h"

namespace wordvane {

main::main(const Services& services) : services(services) {}

main::~main() = default;

} // namespace wordvane
