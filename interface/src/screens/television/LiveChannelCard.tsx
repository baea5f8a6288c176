import { Broadcast, Play } from '@phosphor-icons/react';
import { memo, useState, type CSSProperties } from 'react';
import type { LiveChannel } from '../../client/live';
import { Link } from '../../shell/Link';
import { colors, fonts, radius } from '../../shell/theme';
import { channelCategoryLine } from './televisionRules';
import { TELEVISION_TEXTS } from './texts';

export const CHANNEL_CARD_HEIGHT = 176;

const LINE: CSSProperties = { overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis', textAlign: 'right' };

// The badge and the play mark sit at the left edge whatever the page's direction.
const LIVE_BADGE: CSSProperties = {
  position: 'absolute',
  top: 12,
  left: 12,
  display: 'flex',
  alignItems: 'center',
  gap: 4,
  padding: '4px 8px',
  borderRadius: radius.pill,
  background: 'rgba(239,68,68,.15)',
  color: '#fca5a5',
  fontFamily: fonts.bold,
  fontSize: 10,
  lineHeight: '12px',
};

function Logo({ url }: { url: string | null }) {
  const [failed, setFailed] = useState(false);
  if (url === null || failed) return <Broadcast size={44} color={colors.brand} aria-hidden="true" />;
  return (
    <span
      style={{
        width: 64,
        height: 64,
        padding: 8,
        boxSizing: 'border-box',
        borderRadius: 12,
        background: '#FFFFFF',
        display: 'flex',
      }}
    >
      <img
        src={url}
        alt=""
        decoding="async"
        loading="lazy"
        onError={() => setFailed(true)}
        style={{ width: '100%', height: '100%', objectFit: 'contain' }}
      />
    </span>
  );
}

function LiveChannelCardView({ channel }: { channel: LiveChannel }) {
  return (
    <Link
      route="tv"
      params={{ slug: channel.slug }}
      aria-label={TELEVISION_TEXTS.playLabel(channel.name)}
      style={({ pressed }) => ({
        position: 'relative',
        width: '100%',
        height: CHANNEL_CARD_HEIGHT,
        padding: 12,
        boxSizing: 'border-box',
        borderRadius: radius.card,
        border: `1px solid ${colors.border}`,
        background: colors.surface,
        display: 'flex',
        flexDirection: 'column',
        opacity: pressed ? 0.78 : 1,
      })}
    >
      <span style={LIVE_BADGE} aria-hidden="true">
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: '#f87171' }} />
        {TELEVISION_TEXTS.live}
      </span>
      <span
        style={{
          flex: 1,
          minHeight: 64,
          margin: '8px 0',
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          flexShrink: 0,
        }}
      >
        <Logo url={channel.logoUrl} />
      </span>
      <span
        dir="auto"
        style={{ ...LINE, color: colors.text, fontFamily: fonts.bold, fontSize: 13, lineHeight: '22px' }}
      >
        {channel.name}
      </span>
      <span style={{ marginTop: 12, display: 'flex', alignItems: 'center', gap: 8 }}>
        <span style={{ ...LINE, flex: 1, minWidth: 0, color: colors.muted, fontFamily: fonts.regular, fontSize: 11 }}>
          {channelCategoryLine(channel)}
        </span>
        <span
          aria-hidden="true"
          style={{
            width: 32,
            height: 32,
            flexShrink: 0,
            borderRadius: '50%',
            background: colors.brand,
            color: colors.text,
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          <Play size={16} weight="fill" />
        </span>
      </span>
    </Link>
  );
}

export const LiveChannelCard = memo(LiveChannelCardView);
