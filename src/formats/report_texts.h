// The fixed texts of the report NAME.sl1: its headings, labels and the layouts of its lines, each
// a line without its line end. The writers in report/, driver/ and quality/ print them, the
// companions' reader (results/read_report.cpp) expects them; one table, so that the two cannot
// drift. A layout's figures are printf conversions (%W.PLf for a real); the writers of the
// accuracy section print a dash in place of a figure that does not exist.
#pragma once

namespace geofit::report_text {

// The header: the banner between two rules of 85, the project, the reference frame, the rank
// deficiency, and the legend of the observation codes between rules of 78.
inline constexpr int banner_rule = 85, legend_rule = 78;
inline constexpr char title[] =
    " ADJUSTMENT OF 3D SURVEYING NETWORK IN A LOCAL CARTESIAN (Oxyz) COORDINATE SYSTEM  ";
inline constexpr const char* model[3] = {
    "  - the z vertical axis concides with the direction of the local gravity vector             ",
    "  - the xy plane        concides with the local horizontal plane in the network area       ",
    "  - the instrument's levelling errors are not estimated through the math model       "};
inline constexpr char project_name[] =
    " (*) PROJECT NAME: %8s                                                     ";
// The reference frame: the definition and one of the two options on its line.
inline constexpr char frame_definition[] = " (*) REFERENCE FRAME DEFINITION:";
inline constexpr char fixed_frame[] = " Fixed Coordinates                       ";
inline constexpr char free_frame[] = " Inner Constraints (FREE NETWORK)       ";
// The fixed points: each as "%3d" and the letters of its fix type (1 x ... 7 xyz), three
// characters; two to nine points fill the line to its width with blanks.
inline constexpr char fixed_points[] = "                                 Fixed points: ";
inline constexpr char fixed_point[] = "%3d";
inline constexpr const char* fix_type_letters[8] = {"", "x  ", "y  ", "z  ", "xy ", "xz ", "yz ", "xyz"};
inline constexpr int fixed_points_width = 104, max_fixed_points = 9;
inline constexpr char rank_deficiency[] = "     The rank deficiency in this network is: %d";
inline constexpr char legend[] = "  Internal code numbers for the identification of the observation type:";
inline constexpr const char* legend_codes[7] = {"",
                                                "   1:  horizontal direction",
                                                "   2:  horizontal angle",
                                                "   3:  horizontal distance",
                                                "   4:  spatial (3d) distance",
                                                "   5:  zenith angle",
                                                "   6:  height differences"};

// The heading of the first solution; that of a later solution k between two rules of 69, with
// the constraints in force, one line each, by constraint type 1 .. 4.
inline constexpr char first_solution[] = " 1. FIRST SOLUTION (No Geometrical constraint has been tested)";
inline constexpr int constraints_rule = 69;
inline constexpr char constrained_solution[] = " %d. THE SOLUTION INCLUDES THE FOLLOWING GEOMETRICAL CONSTRAINTS     ";
inline constexpr const char* constraint[5] = {
    "", " the points: (%d, %d, %d, %d) on the same planar surface",
    " the HORIZONTAL distance between the points (%d, %d) is fixed to %.3Lf(m)",
    " the SPATIAL distance between the points (%d, %d) is fixed to %.3Lf(m)",
    " the points: (%d, %d) on the same Horizontal plane"};

// Section k.1: the coordinate table. Its column headings (those of the first solution and those
// of a later one differ in their spacing), then for each station the approximate coordinates and
// a second line, by its fixed coordinates (bits x 1, y 2, z 4), with the adjusted coordinates and
// the corrections of the free ones; a station fixed in all three has no second line.
inline constexpr char normal_equations[] = " %d.1 SOLUTION OF THE NORMAL EQUATIONS:";
inline constexpr char table_station[] = "  Station          Approximate  Coordinates               Corrections";
inline constexpr char table_adjusted[] = "                     Adjusted Coordinates";
inline constexpr char first_table_axes[] = "                 X            Y            Z         dX      dY       dZ";
inline constexpr char first_table_units[] = "                (m)          (m)          (m)       (cm)    (cm)     (cm)";
inline constexpr char table_axes[] = "                  X           Y            Z          dX      dY      dZ";
inline constexpr char table_units[] = "                 (m)         (m)          (m)        (cm)    (cm)    (cm)";
inline constexpr char approximate_row[] = " %4d   %12.3Lf %12.3Lf %12.3Lf";
inline constexpr const char* adjusted_row[7] = {
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf %8.2Lf %8.2Lf",    // none fixed
    "       %13.3Lf%13.3Lf%13.3Lf           %8.2Lf %8.2Lf",  // x
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf          %8.2Lf",  // y
    "       %13.3Lf%13.3Lf%13.3Lf                    %8.2Lf",  // x and y
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf %8.2Lf",            // z
    "       %13.3Lf%13.3Lf%13.3Lf           %8.2Lf",          // x and z
    "       %13.3Lf%13.3Lf%13.3Lf  %8.2Lf"};                  // y and z

// Section k.2: the adjusted data, with the test value "ti" of data snooping in the first
// solution when it was asked for.
inline constexpr char adjusted_data[] = " %d.2 ADJUSTED DATA:";
inline constexpr char data_heading[] = "  a/a   from  to   (to)    observed     m.s.e    error    adjusted     code";
inline constexpr char snooping_heading[] = "  a/a   from  to   (to)    observed     m.s.e    error    adjusted   code   ti";
inline constexpr char data_values[] = "                            value                          value";
inline constexpr char data_units[] = "                           (grad/m)    (cc/cm)  (cc/cm)   (grad/m)";
inline constexpr char data_row[] = " %3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%7d";
// The row of data snooping is followed by the test value, or by a dash of its width.
inline constexpr char snooping_row[] = "%3d%7d%5d%6d%13.4Lf%10.2Lf%9.2Lf %12.4Lf%5d ";
inline constexpr char test_value[] = "%6.2Lf";

// Section k.3: the a-posteriori errors. Without redundancy the variance and its root are dashes
// of the figure's width.
inline constexpr char a_posteriori[] = " %d.3 A-POSTERIORI ERRORS:";
inline constexpr char variance[] = "     - a-posteriori variance           =%9.4Lf";
inline constexpr char deviation[] = "     - a-posteriori st.deviation       =%9.4Lf";
inline constexpr char omega[] = "     - sum of weighted error squares   =%10.4Lf";
inline constexpr char freedom[] = "     - degrees of freedom              =%7d";
inline constexpr char no_redundancy[] = "       (no redundancy: the a-posteriori variance is not defined)";
inline constexpr char f_statistic[] =
    "     - statistic for F-test            =%.2Lf  (used for statistical testing of the additional geometrical "
    "constraints)";
inline constexpr char no_f_statistic[] =
    "     - statistic for F-test            =-  (not defined: the first solution has no errors)";

// Section k.4: the accuracy of every station not fixed in all three coordinates: its fixed
// coordinates, the covariance matrix by its fixed coordinates (bits x 1, y 2, z 4; line r the
// covariances of coordinate r with 0 .. r, those of fixed coordinates as "-"), the error
// ellipsoid when none is fixed, the error ellipses when at most one is (no fixed coordinate, a
// fixed x, y or z: only the yz, xz or xy ellipse, in its own column).
inline constexpr char accuracy[] = " %d.4 ACCURACY ESTIMATION:";
inline constexpr char a_priori_factor[] = "     (no redundancy: the a-priori variance factor 1 is used)";
inline constexpr char point[] = " Point: %2d";
inline constexpr const char* constant[3] = {"(the coordinate x remains constant)", "(the coordinate y remains constant)",
                                            "(the coordinate z remains constant)"};
inline constexpr char covariance_matrix[] = "              COVARIANCE MATRIX (mm**2)";
inline constexpr const char* matrix_row[7][3] = {
    {"              C(x,x)= %9.3Lf",  // none
     "              C(x,y)= %9.3Lf    C(y,y)= %9.3Lf",
     "              C(x,z)= %9.3Lf    C(y,z)= %9.3Lf    C(z,z)= %9.3Lf"},
    {"              C(x,x)=   -   ",  // x
     "              C(x,y)=   -       C(y,y)= %9.3Lf",
     "              C(x,z)=   -       C(y,z)= %9.3Lf     C(z,z)= %9.3Lf"},
    {"              C(x,x)= %9.3Lf",  // y
     "              C(x,y)=      -       C(y,y)=    -   ",
     "              C(x,z)= %9.3Lf    C(y,z)=    -        C(z,z)= %9.3Lf"},
    {"              C(x,x)=   -   ",  // x and y
     "              C(x,y)=   -       C(y,y)=   -   ",
     "              C(x,z)=   -       C(y,z)=   -       C(z,z)= %9.3Lf"},
    {"              C(x,x)= %9.3Lf",  // z
     "              C(x,y)= %9.3Lf    C(y,y)= %9.3Lf",
     "              C(x,z)=      -       C(y,z)=      -        C(z,z)=   -   "},
    {"              C(x,x)=   -   ",  // x and z
     "              C(x,y)=   -       C(y,y)= %9.3Lf",
     "              C(x,z)=   -       C(y,z)=      -       C(z,z)=   -   "},
    {"              C(x,x)= %9.3Lf",  // y and z
     "              C(x,y)=      -       C(y,y)=   -   ",
     "              C(x,z)=      -       C(y,z)=   -       C(z,z)=   -   "},
};
inline constexpr char error_ellipsoid[] = "              ERROR ELLIPSOID";
inline constexpr const char* ellipsoid_heading[3] = {
    "                  semiaxes         length             orientation",
    "                                    (mm)                 (grad)",
    "                                                azimuth      vertical angle"};
inline constexpr const char* ellipsoid_axis[3] = {"                     a %17.2Lf       %8.4Lf         %8.4Lf",
                                                  "                     b %17.2Lf       %8.4Lf         %8.4Lf",
                                                  "                     c %17.2Lf       %8.4Lf         %8.4Lf"};
inline constexpr char error_ellipses[] = "              ERROR ELLIPSES";
inline constexpr char projection[] = "              (projection of the ellipsoid on the 3 planes - xy,xz,yz)";
inline constexpr char planes[] = "                                      xy            xz            yz";
inline constexpr char semiaxes[] = "                semiaxes(mm)";
inline constexpr char azimuth[] = "               azimuth(grad)";
// Major and minor semi-axis and orientation, for no fixed coordinate and a fixed x, y or z.
inline constexpr const char* ellipse_row[4][3] = {
    {"                     a              %5.2Lf         %5.2Lf         %5.2Lf",  // none
     "                     b              %5.2Lf         %5.2Lf         %5.2Lf",
     "                     G             %8.4Lf      %8.4Lf      %8.4Lf"},
    {"                     a                                            %5.2Lf",  // x
     "                     b                                            %5.2Lf",
     "                     G                                           %8.4Lf"},
    {"                     a                             %5.2Lf               ",  // y
     "                     b                             %5.2Lf               ",
     "                     G                            %8.4Lf            "},
    {"                     a              %5.2Lf                              ",  // z
     "                     b              %5.2Lf                              ",
     "                     G             %8.4Lf                        "},
};

}  // namespace geofit::report_text
