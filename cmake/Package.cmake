# What ships, as a ZIP that scripts/package makes: the DLL, its symbols, the notices of what is linked into it, and how
# to install it.
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# The licence texts come from the sources that scripts/setup built the libraries from, and from Debian's packages of
# the compiler's runtime, whose libraries are linked in as well.
find_path(TARSK_LICENSES openssl/LICENSE.txt jsoncpp/LICENSE PATHS /share/licenses REQUIRED)
set(TARSK_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-x86-64-dev/copyright)
set(TARSK_GCC_COPYRIGHT /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright)
foreach(file ${TARSK_MINGW_COPYRIGHT} ${TARSK_GCC_COPYRIGHT})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "${file} is missing: its licence must go with the DLL.")
    endif()
endforeach()
file(GLOB openssl_notices ${TARSK_LICENSES}/openssl/*)

set(notices ${bin}/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${notices}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${notices} -DVERSION=${PROJECT_VERSION} -DOPENSSL_VERSION=${OPENSSL_VERSION}
            -DJSONCPP_VERSION=${jsoncpp_VERSION} -DLICENSES=${TARSK_LICENSES} -DMINGW=${TARSK_MINGW_COPYRIGHT}
            -DGCC=${TARSK_GCC_COPYRIGHT} -P ${CMAKE_CURRENT_LIST_DIR}/Notices.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Notices.cmake ${openssl_notices} ${TARSK_LICENSES}/jsoncpp/LICENSE
            ${TARSK_MINGW_COPYRIGHT} ${TARSK_GCC_COPYRIGHT}
    VERBATIM)
add_custom_target(notices ALL DEPENDS ${notices})
# Notepad of older Windows shows a file without carriage returns as one line.
configure_file(${PROJECT_SOURCE_DIR}/docs/install.txt ${bin}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)

install(FILES $<TARGET_FILE:TarskProxy> ${bin}/TarskProxy.dll.debug ${notices} ${bin}/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME TarskProxy-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
