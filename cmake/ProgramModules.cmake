# Parts of the program that bring in large libraries of their own (FFmpeg, the OCR and PDF readers,
# Evolution's calendar libraries) are shared objects the program opens on first use
# (support::ProgramModule), not linked into it: each shared object linked costs every start its
# loading and symbol lookups. The build puts them into one folder, the installation into the
# program's private library folder beside the speech toolkit's libraries.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(VESKARA_MODULE_BUILD_DIR ${CMAKE_BINARY_DIR}/modules)
set(VESKARA_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/veskara)
file(RELATIVE_PATH VESKARA_MODULE_DIR_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/veskara")

# veskara_program_module(<name> <sources>...): the module lib<name>.so. Only its entry point is
# exported; the static libraries it links stay private to it (the program has its own copies), and
# it must not call back into the program by symbol. `user` is the library that opens it: whatever
# links that library gets the module built.
function(veskara_program_module name user)
    add_library(${name} MODULE ${ARGN})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${VESKARA_MODULE_BUILD_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined -Wl,--as-needed)
    add_dependencies(${user} ${name})
    install(TARGETS ${name} LIBRARY DESTINATION ${VESKARA_INSTALL_PRIVATE_LIBDIR}
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Where ProgramModule looks (see ProgramModule.cpp).
function(veskara_program_module_paths source)
    set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
        COMPILE_DEFINITIONS "VESKARA_MODULE_DIR_FROM_PROGRAM=\"${VESKARA_MODULE_DIR_FROM_PROGRAM}\";VESKARA_BUILD_ROOT=\"${CMAKE_BINARY_DIR}\";VESKARA_BUILD_MODULE_DIR=\"${VESKARA_MODULE_BUILD_DIR}\"")
endfunction()
