# Precompiled headers. Nearly every source of the app, its tests and its benchmarks parses
# the same Qt and standard headers first: about 3 s of a 4-7 s compile, and most of what a
# clean build costs. Each library precompiles them once for its own sources; the test
# programs and benchmarks share one precompiled header per kind, compiled once by a small
# holder program (korvane_pch_holder) whose compile flags are theirs.
#
# GCC takes a precompiled header only where the flags match and every macro defined when it
# was made is defined the same way; elsewhere it reads the headers again, silently.
# -Winvalid-pch turns that into a warning, which a warning-free build does not have. So a
# holder links the least its programs link: a program may define more macros than its
# holder did, as long as the headers do not look at them.
#
# Qt's test library defines each program's own source and build folders as macros, for
# QFINDTESTDATA, which no test here uses. Macros that differ from one program to the next
# would keep the tests from sharing anything, so they are left out.
get_target_property(qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS ${qt_test_definitions})

# What almost every source includes. Nothing of our own: a change to one of our headers
# must not rebuild everything.
set(KORVANE_PCH_CORE
    <algorithm> <cmath> <functional> <memory> <optional> <utility>
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir>
    <QtCore/QFile> <QtCore/QHash> <QtCore/QJsonArray> <QtCore/QJsonDocument>
    <QtCore/QJsonObject> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer>
    <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl> <QtCore/QVariant>)
set(KORVANE_PCH_GUI
    <QtGui/QImage> <QtGui/QMouseEvent> <QtGui/QPainter> <QtGui/QResizeEvent>
    <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton> <QtWidgets/QWidget>)

# korvane_precompile(<target> [GUI] [HEADERS <header> ...])
# Gives <target> its own precompiled header: the core set, the widget set with GUI, and
# any headers named.
function(korvane_precompile target)
    cmake_parse_arguments(P "GUI" "" "HEADERS" ${ARGN})
    set(headers ${KORVANE_PCH_CORE})
    if(P_GUI)
        list(APPEND headers ${KORVANE_PCH_GUI})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers} ${P_HEADERS})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# korvane_pch_holder(<holder> LIBS <lib> ... [GUI] [HEADERS <header> ...])
# A program that only compiles a precompiled header for programs that link LIBS (through
# korvane_share_pch). It links what they link, so its flags are theirs.
function(korvane_pch_holder holder)
    cmake_parse_arguments(P "GUI" "" "LIBS;HEADERS" ${ARGN})
    add_executable(${holder} ${PROJECT_SOURCE_DIR}/cmake/pchholder.cpp)
    target_link_libraries(${holder} PRIVATE korvane_common ${P_LIBS})
    target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    if(P_GUI)
        korvane_precompile(${holder} GUI HEADERS ${P_HEADERS})
    else()
        korvane_precompile(${holder} HEADERS ${P_HEADERS})
    endif()
endfunction()

# korvane_share_pch(<program> <holder> SOURCES <source> ...): <program> takes <holder>'s
# precompiled header. Loading one costs about 2-4 s of its own (it is some 200 MB), as much
# as it saves; a program that lists no header has nothing in its moc compilation unit (its
# moc is included by the source), so that unit goes without.
function(korvane_share_pch program holder)
    cmake_parse_arguments(P "" "" "SOURCES" ${ARGN})
    target_precompile_headers(${program} REUSE_FROM ${holder})
    target_compile_options(${program} PRIVATE -Winvalid-pch)
    list(FILTER P_SOURCES INCLUDE REGEX "\\.h$")
    if(NOT P_SOURCES)
        get_target_property(bindir ${program} BINARY_DIR)
        set_source_files_properties(${bindir}/${program}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${program} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()
