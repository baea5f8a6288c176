import { X } from '@phosphor-icons/react';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState, type CSSProperties, type ReactNode } from 'react';
import {
  catalogKeys,
  FILTER_OPTIONS_STALE_TIME_MS,
  getCatalogFilterOptions,
  type CatalogFilterOptions,
} from '../../client/catalog';
import { Pressable } from '../../shell/Pressable';
import { QueryBlock } from '../../shell/QueryBlock';
import { LoadingState } from '../../shell/StatusStates';
import { colors, fonts, radius, spacing } from '../../shell/theme';
import {
  freshSearchFilters,
  MIN_IMDB_RATINGS,
  SORT_ORDERS,
  toggledValue,
  withFilter,
  yearBound,
  type SearchFilters,
} from './searchFilters';
import './search.css';
import { FILTER_SHEET_TEXTS as TEXTS } from './texts';

const persianDigits = new Intl.NumberFormat('fa-IR', { useGrouping: false });

type Phase = 'closed' | 'open' | 'closing';

interface SearchFiltersModalProps {
  open: boolean;
  filters: SearchFilters;
  onChange: (filters: SearchFilters) => void;
  onClose: () => void;
}

interface ChipProps {
  label: string;
  // A choice named by the service may be in any script; the sheet's own choices are Persian.
  fromService?: boolean;
  selected: boolean;
  onPress: () => void;
}

function Chip({ label, fromService = false, selected, onPress }: ChipProps) {
  return (
    <Pressable
      aria-pressed={selected}
      onPress={onPress}
      style={{
        minHeight: 44,
        padding: `0 ${spacing.sm}px`,
        border: `1px solid ${selected ? colors.brandLight : colors.border}`,
        borderRadius: radius.control,
        background: selected ? colors.brand : colors.background,
        boxSizing: 'border-box',
        color: selected ? colors.text : colors.muted,
        fontFamily: fonts.regular,
      }}
    >
      <span dir={fromService ? 'auto' : undefined}>{label}</span>
    </Pressable>
  );
}

function Section({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="group" aria-label={label}>
      <h3 style={{ margin: `${spacing.sm}px 0 0`, color: colors.text, fontFamily: fonts.bold, fontSize: 'inherit' }}>
        {label}
      </h3>
      <div
        style={{
          marginTop: spacing.xs,
          display: 'flex',
          flexWrap: 'wrap',
          gap: spacing.xs,
        }}
      >
        {children}
      </div>
    </div>
  );
}

const YEAR_FIELD: CSSProperties = {
  flex: '1 1 0',
  minWidth: 0,
  minHeight: 48,
  padding: `0 ${spacing.sm}px`,
  border: `1px solid ${colors.border}`,
  borderRadius: radius.control,
  background: colors.background,
  boxSizing: 'border-box',
  color: colors.text,
  fontFamily: fonts.regular,
  fontSize: 'inherit',
};

function YearField({
  label,
  placeholder,
  value,
  onChange,
}: {
  label: string;
  placeholder: string;
  value: number | undefined;
  onChange: (bound: number | undefined) => void;
}) {
  return (
    <input
      className="cinavo-year-field"
      type="text"
      inputMode="numeric"
      maxLength={4}
      aria-label={label}
      placeholder={placeholder}
      value={value === undefined ? '' : String(value)}
      onChange={(event) => onChange(yearBound(event.target.value))}
      style={YEAR_FIELD}
    />
  );
}

function FilterChoices({
  options,
  filters,
  onChange,
}: {
  options: CatalogFilterOptions;
  filters: SearchFilters;
  onChange: (filters: SearchFilters) => void;
}) {
  const set = <K extends keyof SearchFilters>(field: K, value: SearchFilters[K] | undefined) =>
    onChange(withFilter(filters, field, value));
  const toggle = (field: 'ageRatings' | 'genres' | 'countries', value: string) =>
    set(field, toggledValue(filters[field], value));
  return (
    <>
      <Section label={TEXTS.typeSection}>
        <Chip label={TEXTS.typeAll} selected={!filters.type} onPress={() => set('type', undefined)} />
        <Chip label={TEXTS.typeMovie} selected={filters.type === 'movie'} onPress={() => set('type', 'movie')} />
        <Chip label={TEXTS.typeSeries} selected={filters.type === 'series'} onPress={() => set('type', 'series')} />
      </Section>
      <Section label={TEXTS.sortSection}>
        {SORT_ORDERS.map(({ key, label }) => (
          <Chip key={key} label={label} selected={filters.sort === key} onPress={() => set('sort', key)} />
        ))}
      </Section>
      <Section label={TEXTS.ratingSection}>
        <Chip
          label={TEXTS.ratingAll}
          selected={!filters.minImdbRating}
          onPress={() => set('minImdbRating', undefined)}
        />
        {MIN_IMDB_RATINGS.map((rating) => (
          <Chip
            key={rating}
            label={`${persianDigits.format(rating)}${TEXTS.ratingSuffix}`}
            selected={filters.minImdbRating === rating}
            onPress={() => set('minImdbRating', rating)}
          />
        ))}
      </Section>
      <Section label={TEXTS.yearSection}>
        <div style={{ width: '100%', display: 'flex', gap: spacing.xs }}>
          <YearField
            label={TEXTS.yearFromLabel}
            placeholder={`${TEXTS.yearFromPrefix}${String(options.yearMin)}`}
            value={filters.yearFrom}
            onChange={(bound) => set('yearFrom', bound)}
          />
          <YearField
            label={TEXTS.yearToLabel}
            placeholder={`${TEXTS.yearToPrefix}${String(options.yearMax)}`}
            value={filters.yearTo}
            onChange={(bound) => set('yearTo', bound)}
          />
        </div>
      </Section>
      <Section label={TEXTS.persianSection}>
        <Chip
          label={TEXTS.dubbed}
          selected={filters.hasDub === true}
          onPress={() => set('hasDub', filters.hasDub ? undefined : true)}
        />
        <Chip
          label={TEXTS.subtitled}
          selected={filters.hasSubtitle === true}
          onPress={() => set('hasSubtitle', filters.hasSubtitle ? undefined : true)}
        />
      </Section>
      <Section label={TEXTS.ageSection}>
        {options.ageRatings.map((rating) => (
          <Chip
            key={rating}
            label={rating}
            fromService
            selected={filters.ageRatings.includes(rating)}
            onPress={() => toggle('ageRatings', rating)}
          />
        ))}
      </Section>
      <Section label={TEXTS.genreSection}>
        {options.genres.map((genre) => (
          <Chip
            key={genre.slug}
            label={genre.name}
            fromService
            selected={filters.genres.includes(genre.slug)}
            onPress={() => toggle('genres', genre.slug)}
          />
        ))}
      </Section>
      <Section label={TEXTS.countrySection}>
        {options.countries.map((country) => (
          <Chip
            key={country}
            label={country}
            fromService
            selected={filters.countries.includes(country)}
            onPress={() => toggle('countries', country)}
          />
        ))}
      </Section>
    </>
  );
}

function SheetBody({ filters, onChange }: { filters: SearchFilters; onChange: (filters: SearchFilters) => void }) {
  const options = useQuery({
    queryKey: catalogKeys.filterOptions(),
    queryFn: getCatalogFilterOptions,
    staleTime: FILTER_OPTIONS_STALE_TIME_MS,
  });
  return (
    <QueryBlock query={options} loading={<LoadingState label={TEXTS.loading} />}>
      {(data) => (
        <div
          style={{
            flex: 1,
            minHeight: 0,
            overflowY: 'auto',
            padding: `${spacing.md}px ${spacing.md}px ${spacing.xl}px`,
            display: 'flex',
            flexDirection: 'column',
            gap: spacing.sm,
          }}
        >
          <FilterChoices options={data} filters={filters} onChange={onChange} />
        </div>
      )}
    </QueryBlock>
  );
}

const FOOTER_BUTTON: CSSProperties = {
  minHeight: 48,
  borderRadius: radius.control,
  boxSizing: 'border-box',
  fontFamily: fonts.bold,
};

// The filter sheet over the whole window. Every choice replaces the screen's filter set at once,
// so the results behind it follow while it stays open.
export function SearchFiltersModal({ open, filters, onChange, onClose }: SearchFiltersModalProps) {
  const [phase, setPhase] = useState<Phase>(open ? 'open' : 'closed');
  if (open && phase !== 'open') setPhase('open');
  if (!open && phase === 'open') setPhase('closing');

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, onClose]);

  if (phase === 'closed') return null;
  return (
    <div
      className="cinavo-filter-sheet"
      data-closing={phase === 'closing' ? '' : undefined}
      onAnimationEnd={() => {
        if (phase === 'closing') setPhase('closed');
      }}
      style={{
        position: 'fixed',
        inset: 0,
        zIndex: 10,
        background: colors.overlay,
        display: 'flex',
        flexDirection: 'column',
        justifyContent: 'flex-end',
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label={TEXTS.heading}
        style={{
          maxHeight: '90%',
          background: colors.surface,
          borderStartStartRadius: 24,
          borderStartEndRadius: 24,
          display: 'flex',
          flexDirection: 'column',
          overflow: 'hidden',
        }}
      >
        <div
          style={{
            minHeight: 64,
            padding: `0 ${spacing.md}px`,
            borderBottom: `1px solid ${colors.border}`,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'space-between',
            flexShrink: 0,
          }}
        >
          <h2 style={{ margin: 0, color: colors.text, fontFamily: fonts.bold, fontSize: 19 }}>{TEXTS.heading}</h2>
          <Pressable
            aria-label={TEXTS.close}
            autoFocus
            onPress={onClose}
            style={{ width: 44, height: 44, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
          >
            <X size={21} color={colors.text} aria-hidden="true" />
          </Pressable>
        </div>
        <SheetBody filters={filters} onChange={onChange} />
        <div
          style={{
            padding: `${spacing.md}px ${spacing.md}px ${spacing.lg}px`,
            borderTop: `1px solid ${colors.border}`,
            display: 'flex',
            gap: spacing.sm,
            flexShrink: 0,
          }}
        >
          <Pressable
            aria-label={TEXTS.resetLabel}
            onPress={() => onChange(freshSearchFilters())}
            style={{
              ...FOOTER_BUTTON,
              padding: `0 ${spacing.md}px`,
              border: `1px solid ${colors.border}`,
              color: colors.muted,
            }}
          >
            {TEXTS.reset}
          </Pressable>
          <Pressable
            aria-label={TEXTS.applyLabel}
            onPress={onClose}
            style={{ ...FOOTER_BUTTON, flex: 1, background: colors.brand, color: colors.text }}
          >
            {TEXTS.apply}
          </Pressable>
        </div>
      </div>
    </div>
  );
}
