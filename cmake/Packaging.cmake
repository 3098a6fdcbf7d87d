# cpack (or the target `package`) in a build folder: one Debian package, fgprime_<version>_<arch>.deb,
# with both programs and everything the install rules put beside them. Included only when this
# project is the top level: a project that pulls it in packages itself.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fgprime)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT
    "Seed 971d3dc5 maintainers <maintainers@users.noreply.c-seed-971d3dc5.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "search for primes P = R*Y^S + 1, Diffie-Hellman groups and SSH moduli")
set(CPACK_PACKAGE_DESCRIPTION [=[
fgprime searches on every core for primes P = R*Y^S + 1 with Y prime, proves
P prime from Y by Pocklington's theorem where the form allows it, and prints
them in decimal, as JSON Lines, as Diffie-Hellman parameters in PEM (PKCS#3
for nginx and OpenVPN, X9.42 for (L, N) groups such as 2048/256) or as lines
of OpenSSH's moduli file for sshd. A seed makes a batch repeatable and
splittable over machines; without one, all randomness comes from the kernel.

Project1 is the desktop window of the same search: it draws Y from a
Blum-Blum-Shub generator, forms P and tests it with Fermat's bases 2 to 6.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # dpkg-shlibdeps finds libc, libstdc++, Qt
# The window's captions fit their places in Liberation Sans (Arial's metrics), not in DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssl")  # checks the PEM blocks: openssl dhparam -check
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Debian's changelog belongs to the package alone, not to every `cmake --install`.
set(changelog "${PROJECT_BINARY_DIR}/debian-changelog.gz")
add_custom_command(OUTPUT "${changelog}"
                   COMMAND "${FGINT_GZIP}" -9 -n -c "${PROJECT_SOURCE_DIR}/packaging/changelog"
                           > "${changelog}"
                   DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog")
add_custom_target(debian_changelog ALL DEPENDS "${changelog}")
install(FILES "${changelog}" RENAME changelog.gz DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/fgprime"
        COMPONENT debian EXCLUDE_FROM_ALL)
# What every install gets, and the package's own files.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")

include(CPack)
