// What the hosts' DOS services share.
#include <cstring>
#include <string>

#include "platform/common/host.h"

namespace host {

void FillFindData(LPCSTR path, BYTE attribute, WORD date, WORD time, DWORD size, DOSFINDDATA* result) {
  std::memset(result, 0, sizeof *result);
  result->attribute = attribute;
  result->date = date;
  result->time = time;
  result->size = size;
  // The name as the caller spelled it, cut to the room DOS has.
  std::string name = path;
  size_t separator = name.find_last_of("\\/");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  std::strncpy(result->name, name.c_str(), sizeof result->name - 1);
}

}  // namespace host
