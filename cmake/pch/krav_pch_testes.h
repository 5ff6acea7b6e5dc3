// The test programs' shared headers: the program's own set and the test
// framework's.
#pragma once

#include "krav_pch.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
