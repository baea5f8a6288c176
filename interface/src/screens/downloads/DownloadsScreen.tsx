import { DownloadSimple, Folder } from '@phosphor-icons/react';
import { useEffect } from 'react';
import { chooseDownloadDirectory, hydrateDownloads } from '../../downloads/downloadManager';
import { DOWNLOADS_TAB_TEXTS } from '../../downloads/texts';
import { useDownloads } from '../../downloads/useDownloads';
import { Pressable } from '../../shell/Pressable';
import { Screen } from '../../shell/Screen';
import { VirtualList } from '../../shell/VirtualList';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import { DownloadCard } from './DownloadCard';

// Poster, padding and the action row of a card; each card is measured once drawn.
const CARD_HEIGHT_GUESS = 204;

function EmptyDownloads() {
  return (
    <div
      style={{
        display: 'flex',
        flexDirection: 'column',
        alignItems: 'center',
        justifyContent: 'center',
        gap: spacing.sm,
        padding: spacing.lg,
        minHeight: 320,
        textAlign: 'center',
      }}
    >
      <DownloadSimple size={64} color={colors.brandLight} aria-hidden="true" />
      <h2 style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.title, fontWeight: 'normal' }}>
        {DOWNLOADS_TAB_TEXTS.emptyHeading}
      </h2>
      <p style={{ margin: 0, maxWidth: 420, color: colors.muted, fontFamily: fonts.regular, lineHeight: '26px' }}>
        {DOWNLOADS_TAB_TEXTS.emptyText}
      </p>
    </div>
  );
}

export function DownloadsScreen() {
  const downloads = useDownloads();
  useEffect(() => {
    void hydrateDownloads();
  }, []);
  return (
    <Screen>
      <div style={{ display: 'flex', flexDirection: 'column', height: '100%' }}>
        <header
          style={{
            display: 'flex',
            alignItems: 'center',
            gap: spacing.sm,
            padding: `${String(spacing.md)}px ${String(spacing.md)}px 0`,
            flexShrink: 0,
          }}
        >
          <div style={{ flex: 1, minWidth: 0 }}>
            <p style={{ margin: 0, color: colors.brandLight, fontFamily: fonts.bold, fontSize: type.body }}>
              {DOWNLOADS_TAB_TEXTS.kicker}
            </p>
            <h1 style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.heading, fontWeight: 'normal' }}>
              {DOWNLOADS_TAB_TEXTS.heading}
            </h1>
          </div>
          {/* The picked folder is only remembered, so a failed or cancelled pick changes nothing. */}
          <Pressable
            aria-label={DOWNLOADS_TAB_TEXTS.chooseFolder}
            onPress={() => void chooseDownloadDirectory().catch(() => undefined)}
            style={({ pressed }) => ({
              width: 48,
              height: 48,
              flexShrink: 0,
              boxSizing: 'border-box',
              borderRadius: radius.control,
              border: `1px solid ${colors.border}`,
              background: colors.surface,
              display: 'flex',
              alignItems: 'center',
              justifyContent: 'center',
              opacity: pressed ? 0.75 : 1,
            })}
          >
            <Folder size={23} color={colors.text} aria-hidden="true" />
          </Pressable>
        </header>
        {downloads.length === 0 ? (
          <EmptyDownloads />
        ) : (
          <VirtualList
            name="downloads"
            label={DOWNLOADS_TAB_TEXTS.heading}
            items={downloads}
            keyOf={(item) => item.id}
            estimatedHeight={CARD_HEIGHT_GUESS}
            gap={spacing.sm}
            padding={spacing.md}
            renderItem={(item) => <DownloadCard item={item} />}
          />
        )}
      </div>
    </Screen>
  );
}
