// The remote editor's error alert in the fuzz targets: dropped. A restored chunk names ports
// that do not exist on the fuzzers' bus, and every input would otherwise post a window.
#include "plugins/virus_remote_editor/ErrorAlert.h"

void showErrorAlert(const std::string&)
{
}
