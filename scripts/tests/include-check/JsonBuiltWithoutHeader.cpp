/*
 * Wraps a number in a JSON object under the key "id".
 */
#include "fixture/JsonDeclared.h"

nlohmann::json Describe(int id)
{
    // The inner braces form one key-value pair: 7 gives {"id":7}.
    return nlohmann::json::object({{"id", id}});
}
