#pragma once
#include "pch_core.h"
#include <QWidget>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
