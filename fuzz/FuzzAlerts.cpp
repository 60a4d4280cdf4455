// The Virus tools' error alerts in the fuzz targets: dropped. A restored chunk names ports that do
// not exist on the fuzzers' bus, and every input would otherwise post a window.
#include "virus/tools/ErrorAlert.h"

namespace fuzz {
namespace {

void dropAlert(const char*, void*) {}

const bool installed = (virus::setAlertPresenter(&dropAlert, nullptr), true);

}  // namespace
}  // namespace fuzz
