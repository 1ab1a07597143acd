#pragma once
// The one header a sketch includes: every framework function and type a
// sketch calls, and the declarations of the callbacks it may define
// (`settings()`, `setup()`, `draw()`, input and audio callbacks).
//
// It brings no SDL and no OpenGL header. A sketch that wants the raw platform
// event (the `sdl_event` callback) also includes
// velumo/platform/RawEventSDL.h and links the `velumo_sdl` target.

// foundation: logging, colours, numbers, text, time, files
#include "velumo/core/Angles.h"
#include "velumo/core/AtomicWrite.h"
#include "velumo/core/Color.h"
#include "velumo/core/FileSearch.h"
#include "velumo/core/LoadFile.h"
#include "velumo/core/Logging.h"
#include "velumo/core/Noise.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/core/PathUtils.h"
#include "velumo/core/ProgramLocation.h"
#include "velumo/core/Random.h"
#include "velumo/core/TextUtils.h"
#include "velumo/core/ThreadAffinity.h"
#include "velumo/core/TimeUtils.h"

// drawing, images, audio devices, data formats, video stand-ins
#include "velumo/audio/ADSR.h"
#include "velumo/audio/AudioBuffers.h"
#include "velumo/audio/AudioFileReader.h"
#include "velumo/audio/AudioSettings.h"
#include "velumo/audio/AudioStreamLoading.h"
#include "velumo/audio/PAudio.h"
#include "velumo/audio/ResampleBuffer.h"
#include "velumo/audio/SamplerT.h"
#include "velumo/data/json/JSON.h"
#include "velumo/data/table/Table.h"
#include "velumo/data/table/TableRow.h"
#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/PImage.h"
#include "velumo/graphics/SVGImageLoading.h"
#include "velumo/graphics/tessellation/Tessellator.h"
#include "velumo/shapes/Capture.h"
#include "velumo/shapes/Movie.h"

// the sketch's life: callbacks, settings, the frame loop, windows, input
#include "velumo/runtime/AudioQueries.h"
#include "velumo/runtime/Cursors.h"
#include "velumo/runtime/Fullscreen.h"
#include "velumo/runtime/InputState.h"
#include "velumo/runtime/LibraryListener.h"
#include "velumo/runtime/LoadSample.h"
#include "velumo/runtime/RendererIds.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Settings.h"
#include "velumo/runtime/SketchCallbacks.h"
#include "velumo/runtime/SketchForwarders.h"
#include "velumo/runtime/SketchGlobals.h"
#include "velumo/runtime/SketchSettings.h"
#include "velumo/runtime/SubsystemLibraries.h"
#include "velumo/runtime/WindowFunctions.h"
#include "velumo/runtime/WindowShape.h"
