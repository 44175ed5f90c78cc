/*
 * Holds the whole schema as one SQL text of CREATE TABLE and CREATE INDEX statements for a new
 * suite database, which the demo fill then writes into. Per-company tables lead their keys with
 * COMPANY. Most text columns are NOT NULL with '' defaults, so a column an insert leaves out
 * becomes empty text rather than null.
 */
#include "suite/db/Schema.h"

namespace suite {

// All texts are stored as bytes in the database code page (GB2312). Dates are "YYYYMMDD",
// times "hh:nn". Tables named after the suite's own tables keep its column naming (two
// letters of the table and a number).
std::string_view SchemaSql() {
  // The view refers to a string literal, so it stays valid for the life of the program. Many
  // inserts of the demo fill name no columns and depend on this column order. Adding, removing or
  // moving a column of TAXMA, CMSME, ATTENDANCE, ADMMB, CMSMS, CMSMT, CMSMA, KVLMA, KVLINTMA,
  // SYSITEMS, MESSAGES, MODULEFILES or RIGHTS means changing those inserts with it. The CMSMV
  // insert lists its columns and leaves MV008 and MV009 to their '08:30' and '17:30' defaults.
  return R"sql(
-- What this file is: rows "application" and "schema" (the schema version).
CREATE TABLE SCHEMA_INFO (NAME TEXT PRIMARY KEY, VALUE TEXT NOT NULL);

-- Companies: id, name, English name, address, tax number.
CREATE TABLE TAXMA (
  MA001 TEXT PRIMARY KEY, MA002 TEXT NOT NULL, MA003 TEXT NOT NULL DEFAULT '',
  MA004 TEXT NOT NULL DEFAULT '', MA005 TEXT NOT NULL DEFAULT '');

-- Departments per company: code, name, English name, manager (employee code).
CREATE TABLE CMSME (
  COMPANY TEXT NOT NULL, ME001 TEXT NOT NULL, ME002 TEXT NOT NULL,
  ME003 TEXT NOT NULL DEFAULT '', ME004 TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (COMPANY, ME001));

-- Employees per company: code, name, department code, title, hire date, leave date, sex,
-- shift start and end ("hh:nn").
CREATE TABLE CMSMV (
  COMPANY TEXT NOT NULL, MV001 TEXT NOT NULL, MV002 TEXT NOT NULL, MV003 TEXT NOT NULL,
  MV004 TEXT NOT NULL DEFAULT '', MV005 TEXT NOT NULL DEFAULT '', MV006 TEXT NOT NULL DEFAULT '',
  MV007 TEXT NOT NULL DEFAULT '', MV008 TEXT NOT NULL DEFAULT '08:30',
  MV009 TEXT NOT NULL DEFAULT '17:30',
  PRIMARY KEY (COMPANY, MV001));
CREATE INDEX CMSMV_DEPT ON CMSMV (COMPANY, MV003);

-- Attendance: one row per employee and working day. STATUS: "N" on time, "L" late,
-- "E" left early, "V" on leave (LEAVE_KIND says which), "A" absent. Clock times are empty
-- when there is none.
CREATE TABLE ATTENDANCE (
  COMPANY TEXT NOT NULL, EMPLOYEE TEXT NOT NULL, DAY TEXT NOT NULL,
  CLOCK_IN TEXT NOT NULL DEFAULT '', CLOCK_OUT TEXT NOT NULL DEFAULT '',
  LATE_MINUTES INTEGER NOT NULL DEFAULT 0, EARLY_MINUTES INTEGER NOT NULL DEFAULT 0,
  STATUS TEXT NOT NULL, LEAVE_KIND TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (COMPANY, EMPLOYEE, DAY));
CREATE INDEX ATTENDANCE_DAY ON ATTENDANCE (COMPANY, DAY);

-- Program register: program id, name, system code, kind, version, logging flag ("Y"/"N"),
-- category, remark, English name, direct-query restriction ("Y": no direct query).
CREATE TABLE ADMMB (
  MB001 TEXT PRIMARY KEY, MB002 TEXT NOT NULL, MB003 TEXT NOT NULL DEFAULT '',
  MB004 TEXT NOT NULL DEFAULT '', MB005 TEXT NOT NULL DEFAULT '',
  MB006 TEXT NOT NULL DEFAULT 'N', MB007 TEXT NOT NULL DEFAULT '',
  MB008 TEXT NOT NULL DEFAULT '', MB009 TEXT NOT NULL DEFAULT '',
  MB010 TEXT NOT NULL DEFAULT 'N');

-- Footers ("1") and sign-offs ("2"): kind, id, name, three lines.
CREATE TABLE CMSMS (
  MS001 TEXT NOT NULL, MS002 TEXT NOT NULL, MS003 TEXT NOT NULL DEFAULT '',
  MS004 TEXT NOT NULL DEFAULT '', MS005 TEXT NOT NULL DEFAULT '',
  MS006 TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (MS001, MS002));

-- Program presets: program id; footer id, footer editable ("Y"), footer name, three footer
-- lines; sign-off id, sign-off editable ("Y"), sign-off name, three sign-off lines.
CREATE TABLE CMSMT (
  MT001 TEXT PRIMARY KEY,
  MT002 TEXT NOT NULL DEFAULT '', MT003 TEXT NOT NULL DEFAULT 'N',
  MT004 TEXT NOT NULL DEFAULT '', MT005 TEXT NOT NULL DEFAULT '',
  MT006 TEXT NOT NULL DEFAULT '', MT007 TEXT NOT NULL DEFAULT '',
  MT008 TEXT NOT NULL DEFAULT '', MT009 TEXT NOT NULL DEFAULT 'N',
  MT010 TEXT NOT NULL DEFAULT '', MT011 TEXT NOT NULL DEFAULT '',
  MT012 TEXT NOT NULL DEFAULT '', MT013 TEXT NOT NULL DEFAULT '');

-- Web-report settings per company: company id, site address, remark.
CREATE TABLE CMSMA (
  MA001 TEXT PRIMARY KEY, MA002 TEXT NOT NULL, MA003 TEXT NOT NULL DEFAULT '');

-- Users: id, name, mobile number, mail address, default company.
CREATE TABLE KVLMA (
  MA001 TEXT PRIMARY KEY, MA002 TEXT NOT NULL, MA003 TEXT NOT NULL DEFAULT '',
  MA004 TEXT NOT NULL DEFAULT '', MA005 TEXT NOT NULL DEFAULT '');

-- Parameters of the suite: name, description, value.
CREATE TABLE KVLINTMA (
  MA001 TEXT PRIMARY KEY, MA002 TEXT NOT NULL DEFAULT '', MA003 TEXT NOT NULL DEFAULT '');

-- System items per company, in the order they are handed out.
CREATE TABLE SYSITEMS (
  COMPANY TEXT NOT NULL, SEQ INTEGER NOT NULL, NAME TEXT NOT NULL, VALUE TEXT NOT NULL,
  PRIMARY KEY (COMPANY, NAME));

-- The message catalogue: kind letter, six-digit number, text (GB2312), English text.
CREATE TABLE MESSAGES (
  KIND TEXT NOT NULL, NUMBER TEXT NOT NULL, TEXT TEXT NOT NULL, ENGLISH TEXT NOT NULL,
  PRIMARY KEY (KIND, NUMBER));

-- Published module files: lower-case file name, modification stamp, path on the server.
CREATE TABLE MODULEFILES (
  NAME TEXT PRIMARY KEY, MODIFY TEXT NOT NULL, PATH TEXT NOT NULL);

-- Code tables the validator and the lookup window may read, per (table, key) as callers name
-- them. SOURCE is the table read; MATCHCOLS the columns compared with the caller's values in
-- order; CODECOL the code (column 0 of a lookup row, searched by prefix); COLUMNS the record's
-- columns handed back (after the code in a lookup row); CAPTIONS their captions (code first);
-- NAMECOL the column searched by "contains"; COMPANYCOL the company column of per-company
-- tables; LIMITCOL the column the user's data limitation applies to ('' = none).
CREATE TABLE LOOKUPDEF (
  TABLENAME TEXT NOT NULL, KEYNO TEXT NOT NULL, SOURCE TEXT NOT NULL,
  MATCHCOLS TEXT NOT NULL, CODECOL TEXT NOT NULL, COLUMNS TEXT NOT NULL,
  CAPTIONS TEXT NOT NULL DEFAULT '', NAMECOL TEXT NOT NULL DEFAULT '',
  COMPANYCOL TEXT NOT NULL DEFAULT '', LIMITCOL TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (TABLENAME, KEYNO));

-- Condition schemes (application server).
CREATE TABLE CONSAVE (
  NCONDITION TEXT NOT NULL, CREATOR TEXT NOT NULL, PROGRAMME TEXT NOT NULL,
  CREATE_DATE TEXT NOT NULL, SCONDITION TEXT NOT NULL DEFAULT '',
  VCONDITION TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME));

-- Submitted jobs (application server); the first 8 characters of JOBNO are the date.
CREATE TABLE JOBS (
  JOBNO TEXT PRIMARY KEY,
  PROGRAMME TEXT NOT NULL, USERID TEXT NOT NULL, COMPANY TEXT NOT NULL DEFAULT '',
  DBNAME TEXT NOT NULL DEFAULT '', JOBKIND TEXT NOT NULL DEFAULT 'R',
  COMPUTER TEXT NOT NULL DEFAULT '', RUNMODE INTEGER NOT NULL DEFAULT 0,
  START_AT TEXT NOT NULL DEFAULT '', SCHEDULE BLOB, REQUEST BLOB NOT NULL,
  STATUS TEXT NOT NULL DEFAULT 'queued', MESSAGES TEXT NOT NULL DEFAULT '',
  CREATED TEXT NOT NULL, UPDATED TEXT NOT NULL DEFAULT '', NEXT_RUN TEXT NOT NULL DEFAULT '',
  LAST_RUN TEXT NOT NULL DEFAULT '', REPORT_PATH TEXT NOT NULL DEFAULT '');

-- Job numbers handed out per day (application server).
CREATE TABLE JOBSEQ (DAY TEXT PRIMARY KEY, LAST INTEGER NOT NULL);

-- Rights per user and program ('*' = any program): element [1] of the rights record (six
-- comma-separated fields), elements [2] and [3], the data limitation and its list
-- (elements [4] and [5]).
CREATE TABLE RIGHTS (
  USERID TEXT NOT NULL, PROGRAMME TEXT NOT NULL,
  FIELDS TEXT NOT NULL,
  ELEMENT2 TEXT NOT NULL DEFAULT '', ELEMENT3 TEXT NOT NULL DEFAULT '',
  LIMITED TEXT NOT NULL DEFAULT '', LIMITLIST TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (USERID, PROGRAMME));
)sql";
}

}  // namespace suite
