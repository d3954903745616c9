# Run by cpack once the package's files are staged: writes the Debian changelog for the version being
# packaged (scripts/package.sh may give another than the project's), compressed as Debian wants it.
set(doc "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
    message(FATAL_ERROR "The staged documentation folder ${doc} is missing.")
endif()
string(TIMESTAMP when "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog"
    "${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
    "  * Tallowbrook ${CPACK_PACKAGE_VERSION}, packaged from the project's tree.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${when}\n")
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "The changelog could not be compressed.")
endif()
