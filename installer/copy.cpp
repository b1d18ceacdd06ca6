#include "installer/copy.h"

#include "installer/ui.h"

namespace installer {

void CopyPackageToNewDirectory() { NotThereYet("Copying files to a new directory"); }

}  // namespace installer
