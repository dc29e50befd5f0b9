#pragma once
// How the bridge answers one call of the page: the one reply type the commands use as well.
#include "util/reply.hpp"

namespace velmar::shell {

using util::Reply;
using util::reply_error;
using util::reply_value;
using util::Responder;

}  // namespace velmar::shell
