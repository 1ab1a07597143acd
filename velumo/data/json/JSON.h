#pragma once
// Everything of the JSON module in one include: the object model, loading and saving.
#include "velumo/data/json/JSONArray.h"
#include "velumo/data/json/JSONLoad.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/data/json/JSONSave.h"
#include "velumo/data/json/JSONWriter.h"
