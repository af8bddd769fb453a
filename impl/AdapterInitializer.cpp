// The adapter inventory: built at its first use, destroyed at process exit.
#include "impl/AdapterInitializer.h"

namespace server::common {

AdapterInitializer &AdapterInitializer::instance()
{
    static AdapterInitializer inventory;
    return inventory;
}

bool AdapterInitializer::initialize()
{
    return true;
}

} // namespace server::common
