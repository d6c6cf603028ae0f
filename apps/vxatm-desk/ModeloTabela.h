#pragma once

// The desk's grids are ui::TModeloMemTable; this name stays only while files
// still include it.
#include "ui/ModeloMemTable.h"
