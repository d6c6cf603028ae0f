-- Run once in the check's own PostgreSQL database, after CREATE EXTENSION
-- orafce: the parts of Oracle's dictionary and packages that the Oracle texts
-- read, with Oracle's column names and types, so that PREPARE resolves them.
-- Only the check uses this; names are upper case as Oracle stores them.

CREATE OR REPLACE VIEW ALL_OBJECTS AS
SELECT upper(n.nspname)::varchar2(128) AS OWNER, upper(c.relname)::varchar2(128) AS OBJECT_NAME,
       (CASE c.relkind WHEN 'r' THEN 'TABLE' WHEN 'v' THEN 'VIEW' WHEN 'i' THEN 'INDEX'
                       WHEN 'S' THEN 'SEQUENCE' ELSE 'OTHER' END)::varchar2(23) AS OBJECT_TYPE,
       'VALID'::varchar2(7) AS STATUS, now()::timestamp(0) AS CREATED
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = current_schema()
UNION ALL
SELECT upper(n.nspname), upper(p.proname), 'FUNCTION', 'VALID', now()::timestamp(0)
  FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
 WHERE n.nspname = current_schema()
UNION ALL
SELECT upper(current_schema()), upper(n.nspname), 'PACKAGE', 'VALID', now()::timestamp(0)
  FROM pg_namespace n WHERE n.nspname IN ('paramfilial', 'dbms_application_info');
CREATE OR REPLACE VIEW USER_OBJECTS AS
SELECT OBJECT_NAME, OBJECT_TYPE, STATUS, CREATED FROM ALL_OBJECTS;

CREATE OR REPLACE VIEW ALL_TAB_COLUMNS AS
SELECT upper(c.table_schema)::varchar2(128) AS OWNER, upper(c.table_name)::varchar2(128) AS TABLE_NAME,
       upper(c.column_name)::varchar2(128) AS COLUMN_NAME, upper(c.data_type)::varchar2(128) AS DATA_TYPE,
       coalesce(c.character_maximum_length, c.numeric_precision, 0)::numeric AS DATA_LENGTH,
       c.numeric_precision::numeric AS DATA_PRECISION, c.numeric_scale::numeric AS DATA_SCALE,
       (CASE c.is_nullable WHEN 'YES' THEN 'Y' ELSE 'N' END)::varchar2(1) AS NULLABLE,
       coalesce(c.character_maximum_length, 0)::numeric AS CHAR_LENGTH,
       (CASE WHEN c.character_maximum_length IS NULL THEN NULL ELSE 'C' END)::varchar2(1) AS CHAR_USED,
       c.ordinal_position::numeric AS COLUMN_ID
  FROM information_schema.columns c
 WHERE c.table_schema = current_schema();
CREATE OR REPLACE VIEW USER_TAB_COLUMNS AS
SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE,
       CHAR_LENGTH, CHAR_USED, COLUMN_ID
  FROM ALL_TAB_COLUMNS;

CREATE OR REPLACE VIEW USER_TABLES AS
SELECT upper(tablename)::varchar2(128) AS TABLE_NAME, upper(tablespace)::varchar2(30) AS TABLESPACE_NAME
  FROM pg_tables WHERE schemaname = current_schema();
CREATE OR REPLACE VIEW USER_VIEWS AS
SELECT upper(viewname)::varchar2(128) AS VIEW_NAME, definition::text AS TEXT
  FROM pg_views WHERE schemaname = current_schema();
CREATE OR REPLACE VIEW USER_CONSTRAINTS AS
SELECT upper(current_schema())::varchar2(128) AS OWNER, upper(k.conname)::varchar2(128) AS CONSTRAINT_NAME,
       (CASE k.contype WHEN 'p' THEN 'P' WHEN 'u' THEN 'U' WHEN 'f' THEN 'R' ELSE 'C' END)::varchar2(1)
         AS CONSTRAINT_TYPE,
       upper(c.relname)::varchar2(128) AS TABLE_NAME, 'ENABLED'::varchar2(8) AS STATUS
  FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid
  JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = current_schema();
CREATE OR REPLACE VIEW USER_INDEXES AS
SELECT upper(indexname)::varchar2(128) AS INDEX_NAME, upper(tablename)::varchar2(128) AS TABLE_NAME,
       'NORMAL'::varchar2(27) AS INDEX_TYPE,
       (CASE WHEN indexdef LIKE 'CREATE UNIQUE%' THEN 'UNIQUE' ELSE 'NONUNIQUE' END)::varchar2(9) AS UNIQUENESS
  FROM pg_indexes WHERE schemaname = current_schema();
CREATE OR REPLACE VIEW USER_SEQUENCES AS
SELECT upper(sequencename)::varchar2(128) AS SEQUENCE_NAME, min_value::numeric AS MIN_VALUE,
       max_value::numeric AS MAX_VALUE, increment_by::numeric AS INCREMENT_BY,
       last_value::numeric AS LAST_NUMBER
  FROM pg_sequences WHERE schemaname = current_schema();
CREATE OR REPLACE VIEW ALL_SYNONYMS AS
SELECT NULL::varchar2(128) AS OWNER, NULL::varchar2(128) AS SYNONYM_NAME,
       NULL::varchar2(128) AS TABLE_OWNER, NULL::varchar2(128) AS TABLE_NAME
 WHERE false;

-- USER as Oracle's pseudo-column is PostgreSQL's current_user; SYS_CONTEXT
-- answers the USERENV names the texts ask.
CREATE OR REPLACE FUNCTION SYS_CONTEXT(namespace text, parametro text) RETURNS varchar2
LANGUAGE sql STABLE AS $$
  SELECT (CASE upper(parametro)
            WHEN 'SESSIONID' THEN pg_backend_pid()::text
            WHEN 'CURRENT_SCHEMA' THEN upper(current_schema())
            WHEN 'SESSION_USER' THEN upper(session_user)
          END)::varchar2
$$;

-- The packages the texts call: DBMS_APPLICATION_INFO and the ERP's PARAMFILIAL.
CREATE SCHEMA IF NOT EXISTS dbms_application_info;
CREATE OR REPLACE FUNCTION dbms_application_info.set_module(module_name varchar2, action_name varchar2)
RETURNS void LANGUAGE sql AS $$ SELECT $$;
CREATE OR REPLACE FUNCTION dbms_application_info.set_client_info(client_info varchar2)
RETURNS void LANGUAGE sql AS $$ SELECT $$;
CREATE SCHEMA IF NOT EXISTS paramfilial;
CREATE OR REPLACE FUNCTION paramfilial.obtercomovarchar2(pnome varchar2, pfilial varchar2)
RETURNS varchar2 LANGUAGE sql STABLE AS $$ SELECT NULL::varchar2 $$;
CREATE OR REPLACE FUNCTION paramfilial.obtercomonumber(pnome varchar2, pfilial varchar2)
RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT NULL::numeric $$;
CREATE OR REPLACE FUNCTION paramfilial.obtercomodate(pnome varchar2, pfilial varchar2)
RETURNS timestamp(0) LANGUAGE sql STABLE AS $$ SELECT NULL::timestamp(0) $$;
CREATE OR REPLACE FUNCTION paramfilial.obtercomoboolean(pnome varchar2, pfilial varchar2)
RETURNS varchar2 LANGUAGE sql STABLE AS $$ SELECT NULL::varchar2 $$;
CREATE OR REPLACE FUNCTION paramfilial.obtercomoboolean(pnome varchar2, pfilial varchar2,
                                                        pverdadeiro varchar2, pfalso varchar2)
RETURNS varchar2 LANGUAGE sql STABLE AS $$ SELECT NULL::varchar2 $$;

-- Oracle's implicit conversions the texts rely on: TO_CHAR of a text is the
-- text, and LPAD takes a number as its padding.
CREATE OR REPLACE FUNCTION public.to_char(valor text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT valor $$;
CREATE OR REPLACE FUNCTION public.lpad(valor text, largura integer, preenchimento integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.lpad(valor, largura, preenchimento::text) $$;

-- Oracle compares a number with a text by turning the text into a number
-- (CODTABELA = TO_CHAR(1), a numeric code against a branch's text code).
CREATE OR REPLACE FUNCTION public.vx_numero_igual_texto(a numeric, b text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT a = b::numeric $$;
CREATE OR REPLACE FUNCTION public.vx_texto_igual_numero(a text, b numeric) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT a::numeric = b $$;
CREATE OPERATOR public.= (LEFTARG = numeric, RIGHTARG = text, FUNCTION = public.vx_numero_igual_texto,
                          COMMUTATOR = =);
CREATE OPERATOR public.= (LEFTARG = text, RIGHTARG = numeric, FUNCTION = public.vx_texto_igual_numero,
                          COMMUTATOR = =);
