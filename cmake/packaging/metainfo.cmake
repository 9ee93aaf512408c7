# The software-centre (AppStream) entry of the desktop program, made from
# facts written elsewhere: name and categories from the desktop entry,
# summary and description from the package's, licences from data/copyright,
# the release from the changelog's latest entry. Installed to
# share/metainfo under the component's id, as software centres look for it.

set(METAINFO_ID example.c_seed_60ed3a85.transform_viewer)

file(READ ${TRANSFORM_VIEWER_DATA}/transform-viewer.desktop desktop_entry)
string(REGEX MATCH "\nName=([^\n]+)" match "${desktop_entry}")
set(METAINFO_NAME "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nCategories=([^\n]+)" match "${desktop_entry}")
string(REGEX MATCHALL "[^;]+" desktop_categories "${CMAKE_MATCH_1}")
list(TRANSFORM desktop_categories PREPEND "    <category>")
list(TRANSFORM desktop_categories APPEND "</category>")
list(JOIN desktop_categories "\n" METAINFO_CATEGORIES)

# A software centre shows the summary as a title: capitalised, where
# Debian's control file wants it in lower case.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 summary_head)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 summary_tail)
string(TOUPPER "${summary_head}" summary_head)
set(METAINFO_SUMMARY "${summary_head}${summary_tail}")

# One <p> a paragraph, its lines joined; the text escaped for XML.
string(REPLACE "&" "&amp;" description "${CPACK_PACKAGE_DESCRIPTION}")
string(REPLACE "<" "&lt;" description "${description}")
string(REPLACE ">" "&gt;" description "${description}")
string(REGEX REPLACE "\n\n+" "</p>\n    <p>" description "${description}")
string(REGEX REPLACE "([^>])\n" "\\1 " description "${description}")
set(METAINFO_DESCRIPTION "    <p>${description}</p>")

# Licences: the program's from the `Files: *` paragraph (the project's
# "all-rights-reserved" is AppStream's LicenseRef-proprietary), the
# metadata's from the paragraph that names the template.
file(READ ${TRANSFORM_VIEWER_DATA}/copyright copyright)
function(copyright_licence files out)
  string(REGEX MATCH "Files: ${files}\n[^\n]*\nLicense: ([^\n]+)" match "${copyright}")
  if(NOT match)
    message(FATAL_ERROR "data/copyright has no licence for 'Files: ${files}'")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
copyright_licence("\\*" METAINFO_PROJECT_LICENSE)
if(METAINFO_PROJECT_LICENSE STREQUAL "all-rights-reserved")
  set(METAINFO_PROJECT_LICENSE LicenseRef-proprietary)
endif()
copyright_licence("data/transform-viewer\\.metainfo\\.xml\\.in" METAINFO_METADATA_LICENSE)

# The release: the version the changelog's head names (checked against the
# project's above) and the date of its trailer, "Tue, 15 Dec 2026 ...".
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(release_day ${CMAKE_MATCH_1})
    set(release_month ${CMAKE_MATCH_2})
    set(release_year ${CMAKE_MATCH_3})
    break()
  endif()
endforeach()
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${release_month}" month_index)
if(month_index LESS 0)
  message(FATAL_ERROR "data/changelog: no date in the latest entry's trailer")
endif()
math(EXPR release_month "${month_index} + 1")
string(LENGTH "${release_day}" day_digits)
if(release_month LESS 10)
  set(release_month "0${release_month}")
endif()
if(day_digits EQUAL 1)
  set(release_day "0${release_day}")
endif()
set(METAINFO_RELEASE_DATE "${release_year}-${release_month}-${release_day}")

configure_file(${TRANSFORM_VIEWER_DATA}/transform-viewer.metainfo.xml.in
               ${TRANSFORM_VIEWER_PACKAGE_FILES}/${METAINFO_ID}.metainfo.xml @ONLY)
install(FILES ${TRANSFORM_VIEWER_PACKAGE_FILES}/${METAINFO_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
