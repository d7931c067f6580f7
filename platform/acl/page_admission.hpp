#pragma once
// Which documents may hold the page API at all: the pages the framework serves itself and the
// pages some remote grant of the table names. The table still decides every single command;
// this only keeps the page scripts, and so the command bridge, away from every other document.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/permission_table.hpp"
#include "platform/assets/local_origin.hpp"
#include "platform/core/error.hpp"

namespace platform::url {
struct Url;
}
namespace platform::urlpattern {
class UrlPattern;
}

namespace platform::acl {

// The distinct remote origin patterns of the table's grants, in table order.
std::vector<std::string> remote_origin_patterns(const PermissionTable& table);

struct PageAdmission {
  std::vector<std::shared_ptr<const urlpattern::UrlPattern>> remote;

  bool admits(const url::Url& page) const;
  bool admits(std::string_view page_url) const;
};

Result<PageAdmission> compile_page_admission(const std::vector<std::string>& remote_patterns);

}  // namespace platform::acl
