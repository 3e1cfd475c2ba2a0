# What keeps a clean build short on a few cores, applied to every library and program of the
# project at the end of the top-level CMakeLists.txt, so new targets need nothing of their own:
#   - unity batches: the sources of a target are compiled a few at a time in one translation unit,
#     so the Qt, standard library and GoogleTest headers are parsed once per batch;
#   - shared precompiled headers of those headers, one per kind of code (plain Qt, Qt Quick views,
#     tests of either), built once and reused by every target of that kind;
#   - links in a job pool of their own, so a parallel build does not run out of memory.
# A source whose file-local names clash with another's in a batch can leave its batch:
#   set_source_files_properties(Foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# and a target can leave both: set_target_properties(foo PROPERTIES VESKARA_PLAIN_BUILD ON).
include_guard(GLOBAL)

option(VESKARA_UNITY_BUILD "Compile the sources of each target in batches" ON)
set(VESKARA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
option(VESKARA_PRECOMPILED_HEADERS "Share precompiled Qt, standard library and GoogleTest headers" ON)
cmake_host_system_information(RESULT _veskara_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR _veskara_link_jobs "${_veskara_memory_mib} / 3072")
if(_veskara_link_jobs LESS 1)
    set(_veskara_link_jobs 1)
endif()
set(VESKARA_LINK_JOBS ${_veskara_link_jobs} CACHE STRING "Links at the same time (about 3 GB each)")

# A precompiled header is used only where the macros it depends on have the same values. Every
# program here is threaded (Qt) and some libraries' flags ask for -pthread (its _REENTRANT reaches
# the C library's headers), so every file gets it and one header fits every target.
add_compile_options(-pthread)

# Debug information stays in a .dwo file beside each object instead of being copied into every
# program that links it: each test program would otherwise carry some 200 MB of it, and the
# build folder would need more disk than a CI machine has. GCC then also writes name indexes
# (about 150 MB a program) that only speed up gdb's start; they are dropped after the link.
option(VESKARA_SPLIT_DEBUG_INFO "Keep debug information out of the linked programs" ON)
set(_veskara_split_debug OFF)
if(VESKARA_SPLIT_DEBUG_INFO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
        AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    set(_veskara_split_debug ON)
    add_compile_options(-gsplit-dwarf)
    if(CMAKE_OBJCOPY)
        string(APPEND CMAKE_CXX_LINK_EXECUTABLE
            " && ${CMAKE_OBJCOPY} --remove-section=.debug_gnu_pubnames --remove-section=.debug_gnu_pubtypes <TARGET>")
    endif()
endif()

set_property(GLOBAL APPEND PROPERTY JOB_POOLS veskara_link=${VESKARA_LINK_JOBS})
set(CMAKE_JOB_POOL_LINK veskara_link)

# ccache caches compilations that use a precompiled header only with this sloppiness; it is
# added to the user's own, so a fresh machine needs no ccache configuration.
function(veskara_compiler_launcher ccache)
    execute_process(COMMAND ${ccache} --get-config sloppiness OUTPUT_VARIABLE sloppiness
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE " " "" sloppiness "${sloppiness}")
    string(REPLACE "," ";" sloppiness "${sloppiness}")
    list(APPEND sloppiness pch_defines time_macros)
    list(REMOVE_DUPLICATES sloppiness)
    list(REMOVE_ITEM sloppiness "")
    list(JOIN sloppiness "," sloppiness)
    find_program(VESKARA_ENV_PROGRAM env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${VESKARA_ENV_PROGRAM} CCACHE_SLOPPINESS=${sloppiness} ${ccache} PARENT_SCOPE)
endfunction()

# The headers of each kind of code: what most of its files include, never a project header (a
# change to one would rebuild everything).
set(VESKARA_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
    <mutex> <optional> <span> <string> <thread> <type_traits> <utility> <variant> <vector>)
set(VESKARA_PCH_QT_CORE
    <QAbstractListModel> <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo>
    <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QLocale> <QLoggingCategory> <QMap>
    <QMetaObject> <QObject> <QPointer> <QProcess> <QRegularExpression> <QSet> <QSettings>
    <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimeZone> <QTimer> <QUrl>
    <QUuid> <QVariant>)
set(VESKARA_PCH_QT_QUICK
    <QColor> <QFont> <QGuiApplication> <QImage> <QPainter> <QQmlContext> <QQmlEngine>
    <QQuickItem> <QQuickWindow> <QtQml/qqml.h> <QtQml/qqmlregistration.h>)
set(VESKARA_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# Where a target's headers come from: its own link libraries and, through them, theirs (only
# what passes on include folders, not link-only dependencies).
function(_veskara_uses target wanted out)
    set(seen "")
    set(queue ${target})
    set(found FALSE)
    while(queue)
        list(POP_FRONT queue t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        if(t STREQUAL wanted)
            set(found TRUE)
            break()
        endif()
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            list(APPEND queue ${aliased})
        endif()
        get_target_property(type ${t} TYPE)
        set(links "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND t STREQUAL target)
            get_target_property(links ${t} LINK_LIBRARIES)
        endif()
        get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
        foreach(lib IN LISTS links interface)
            if(lib AND NOT lib MATCHES "^\\$<" AND NOT lib MATCHES "-NOTFOUND$")
                list(APPEND queue ${lib})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(_veskara_pch_target kind)
    set(name veskara_pch_${kind})
    if(TARGET ${name})
        return()
    endif()
    set(source ${CMAKE_BINARY_DIR}/veskara_pch/${kind}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers of the ${kind} targets.\n")
    add_library(${name} STATIC ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
    set(headers ${VESKARA_PCH_STD} ${VESKARA_PCH_QT_CORE})
    target_link_libraries(${name} PRIVATE Qt6::Core)
    if(kind MATCHES "quick")
        list(APPEND headers ${VESKARA_PCH_QT_QUICK})
        target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Qml Qt6::Quick)
    endif()
    if(kind MATCHES "test")
        list(APPEND headers ${VESKARA_PCH_GTEST})
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

function(_veskara_speed_up target)
    get_target_property(type ${target} TYPE)
    get_target_property(imported ${target} IMPORTED)
    if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
        return()
    endif()
    get_target_property(plain ${target} VESKARA_PLAIN_BUILD)
    # Qt's own generated helper targets (QML caches, resources, plugin initialisers) stay as
    # Qt makes them.
    if(plain OR target MATCHES "^veskara_pch_|_qmlcache$|_resources_[0-9]+$|_init$")
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)
        return()
    endif()
    if(VESKARA_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VESKARA_UNITY_BATCH_SIZE})
        # In a batch every source counts as an included file to GCC, which then warns of
        # each test fixture in an anonymous namespace.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(NOT VESKARA_PRECOMPILED_HEADERS)
        return()
    endif()
    # Qt's keyword macros shape its headers: a target without them cannot share a header made
    # with them.
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    get_target_property(own_headers ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if("QT_NO_KEYWORDS" IN_LIST definitions OR own_headers OR reused)
        return()
    endif()
    _veskara_uses(${target} Qt6::Core qt)
    if(NOT qt)
        return()
    endif()
    _veskara_uses(${target} Qt6::Quick quick)
    _veskara_uses(${target} GTest::gtest gtest)
    set(kind core)
    if(quick)
        set(kind quick)
    endif()
    if(gtest)
        string(APPEND kind "_test")
    endif()
    _veskara_pch_target(${kind})
    target_precompile_headers(${target} REUSE_FROM veskara_pch_${kind})
endfunction()

# Every target defined in `dir` and below.
function(veskara_speed_up_targets dir)
    if(VESKARA_PRECOMPILED_HEADERS)
        find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick)
        if(VESKARA_TESTS)
            find_package(GTest REQUIRED)
        endif()
    endif()
    _veskara_speed_up_directory(${dir})
endfunction()

function(_veskara_speed_up_directory dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        _veskara_speed_up(${target})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        _veskara_speed_up_directory(${subdir})
    endforeach()
endfunction()
