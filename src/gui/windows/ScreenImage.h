// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/ScreenPicture.h"

#include <QImage>

// The analyser's screen as an ARGB32 image; null for a null picture.
QImage screenImage(const ScreenPicture &picture);
